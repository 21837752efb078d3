/*
 * Encodes received-message records and job references and decodes the bytes again, so that writer
 * and reader are held to one format. Records are compared field by field after the trip. Job
 * references run through a table that pairs an encoder's output, or a malformed string, with the
 * values expected back. The last test does the same for the id, modem and priority carried at the
 * end of a job file's name.
 */
#include <gtest/gtest.h>

#include "wire/job_reference.h"
#include "wire/received_message.h"

using namespace zept;

TEST(WireReceivedRecord, WhatTheTransceiverWritesTheReadersTakeBack) {
  // The second text holds the separator ^|^ itself, so a reader that merely split the record at
  // each one would bring back the wrong text and class.
  const ReceivedRecord sent[] = {
      {0, "+4917012345", "08/01/02", "10:20:30", "Hello", "0"},
      {2, "+44", "26/12/21", "23:59:59", "a^|^b", "2"},
      {7, "", "", "", "", "1"},
  };
  for (const ReceivedRecord& record : sent) {
    std::string bytes = encode_received_record(record);
    std::optional<ReceivedRecord> back = decode_received_record(bytes);
    ASSERT_TRUE(back) << bytes;
    EXPECT_EQ(back->modem, record.modem);
    EXPECT_EQ(back->sender, record.sender);
    EXPECT_EQ(back->text, record.text);
    EXPECT_EQ(back->enc_class, record.enc_class);
  }
  EXPECT_EQ(encode_received_record(sent[0]), "SMSG^|^+4917012345^|^08/01/02^|^10:20:30^|^Hello^|^0^|^");
}

TEST(WireJobReference, TheTransceiverReadsEveryFormMsgcoreWrites) {
  struct Case {
    std::string bytes;
    bool ok;
    std::string path;
    bool interface_job;
    bool queued_broadcast;
    int modem;
  };
  const Case cases[] = {
      {job_reference("/var/tmp/fileA-0-2"), true, "/var/tmp/fileA-0-2", false, false, 0},
      {interface_job_reference("/var/tmp/fileB-7-0-2"), true, "/var/tmp/fileB-7-0-2", true, false, 0},
      {queued_broadcast_reference(1, "/var/tmp/fileC-0-0-2"), true, "/var/tmp/fileC-0-0-2", false, true, 1},
      // a modem number of two digits no longer cuts the path
      {queued_broadcast_reference(12, "/var/tmp/fileD"), true, "/var/tmp/fileD", false, true, 12},
      {queued_interface_broadcast_reference("/var/tmp/fileE"), true, "/var/tmp/fileE", true, false, 0},
      {"ISABROADCASTTRIGGER", false, "", false, false, 0},
      {"ISABROADCASTTRIGGER x /var/tmp/f", false, "", false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes.c_str());
    std::optional<JobReference> reference = decode_job_reference(c.bytes);
    ASSERT_EQ(reference.has_value(), c.ok);
    // A refused form leaves the optional empty, and dereferencing it below would be undefined
    // behaviour.
    if (!c.ok) continue;
    EXPECT_EQ(reference->path, c.path);
    EXPECT_EQ(reference->interface_job, c.interface_job);
    EXPECT_EQ(reference->queued_broadcast, c.queued_broadcast);
    EXPECT_EQ(reference->broadcast_modem, c.modem);
  }
  JobReference distributed = decode_distributed_reference(distributed_interface_reference("/var/tmp/f-1-0-2"));
  EXPECT_TRUE(distributed.interface_job);
  EXPECT_EQ(distributed.path, "/var/tmp/f-1-0-2");
  EXPECT_FALSE(decode_distributed_reference(job_reference("/var/tmp/g")).interface_job);
}

TEST(WireJobReference, NameFieldsComeBackFromTheSuffixes) {
  JobNameFields api = parse_job_name("/var/tmp/fileAb" + job_name_suffix(77u, 1, 3));
  EXPECT_EQ(api.message_id, 77u);
  EXPECT_EQ(api.modem, 1);
  EXPECT_EQ(api.priority, 3);
  EXPECT_EQ(job_name_suffix(std::nullopt, 0, 2), "-0-2");
  // The suffix -x-0-9 has x in the id's place and 9 in the priority's; the id falls back to 0 and
  // the priority to 2.
  JobNameFields odd = parse_job_name("/var/tmp/fileAb-x-0-9");
  EXPECT_EQ(odd.message_id, 0u);
  EXPECT_EQ(odd.priority, 2);
}
