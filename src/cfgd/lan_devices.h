// Applying network settings with the unit's tools: ifconfig, route, brctl
// and hostname, called by their unit paths with their output thrown away.
//
// Every word reaching a tool has been checked by the handler against its
// form (address, mask, device); the runners check once more and run nothing
// when a word is not a plain address, name or alias label.
#pragma once

#include <string>
#include <string_view>

#include "cfgd_context.h"

namespace zept::cfgd {

// "ifconfig <device> <address> netmask <mask> up|down"; the device may be an
// alias label ("eth0:1").
bool ifconfig_address(std::string_view device, std::string_view address, std::string_view mask,
                      bool up);

// "route add|del default gw <gateway>".
bool route_default_gateway(bool add, std::string_view gateway);

// "route add -net <network> netmask <mask> gw <gateway>" or
// "route del -net <network> netmask <mask>".
bool route_network(bool add, std::string_view network, std::string_view mask, std::string_view gateway);

// "hostname <name>".
bool set_system_host_name(std::string_view name);

// The alias label of a device's n-th alias: "eth0:1".
std::string alias_label(std::string_view device, int index);

// Adds (or removes) the static routes of /var/config/routes that follow the
// logical interface: "static <name> <gw>" lines route the interface's
// network, "static <name>Interface <gw>" lines its own address.
void apply_interface_routes(std::string_view logical_name, std::string_view network, std::string_view mask,
                            std::string_view address, bool add);

// Gives the LAN its address: through the bridge br0 (eth0 and ra0 joined to
// it) on a bridged model, on eth0 otherwise (an old bridge taken down on a
// Wi-Fi model); brings the LAN device's aliases up again and records the
// wireless hardware address in /var/run/wifi-mac.
void set_up_lan_devices(const UnitModel& model, std::string_view address, std::string_view mask);

// A static WAN: the device taken down and brought up with its address, and
// /var/run/wan<N>status rewritten ("PREV ..." the former "CURR ..." line).
void set_up_static_wan(std::string_view logical_name, std::string_view device, std::string_view address,
                       std::string_view mask, std::string_view gateway);

// The hardware address ifconfig shows for ra0, "FF:FF:FF:FF:FF:FF" when it
// cannot be read.
std::string read_wifi_mac();

}  // namespace zept::cfgd
