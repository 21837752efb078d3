# Unity builds (CMAKE_UNITY_BUILD=ON) compile a target's sources in batches.
# Sources that keep same-named helpers in anonymous namespaces cannot share a
# batch with their neighbours; they are listed in unity_exclusions.txt
# (paths from the top of the checkout) and compiled on their own.
function(zept_collect_directories dir out)
  set(all ${dir})
  get_property(children DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(child IN LISTS children)
    zept_collect_directories(${child} below)
    list(APPEND all ${below})
  endforeach()
  set(${out} ${all} PARENT_SCOPE)
endfunction()

function(zept_apply_unity_exclusions)
  if(NOT CMAKE_UNITY_BUILD)
    return()
  endif()
  file(STRINGS ${CMAKE_SOURCE_DIR}/cmake/unity_exclusions.txt lines REGEX "^[^#]")
  set(files)
  foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    if(line)
      list(APPEND files ${CMAKE_SOURCE_DIR}/${line})
    endif()
  endforeach()
  zept_collect_directories(${CMAKE_SOURCE_DIR} directories)
  set_source_files_properties(${files} DIRECTORY ${directories} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()
