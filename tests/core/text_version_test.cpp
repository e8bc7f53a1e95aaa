#include "core/analysis/text_version.h"

#include <gtest/gtest.h>

using namespace crawlspect;

namespace {

const char* reachName(HostReach r) {
  switch (r) {
    case HostReach::ThisMachine:
      return "ThisMachine";
    case HostReach::LocalNetwork:
      return "LocalNetwork";
    case HostReach::Internet:
      return "Internet";
  }
  return "?";
}

TEST(TextVersion, HostReachByNameOrNumber) {
  struct Case {
    const char* host;
    HostReach reach;
  };
  const Case cases[] = {
      {"localhost", HostReach::ThisMachine},
      {"LocalHost.", HostReach::ThisMachine},
      {"app.localhost", HostReach::ThisMachine},
      {"127.0.0.1", HostReach::ThisMachine},
      {"127.255.3.4", HostReach::ThisMachine},
      // The short and spelled-out forms a browser reads as 127.0.0.1.
      {"127.1", HostReach::ThisMachine},
      {"2130706433", HostReach::ThisMachine},
      {"0x7f.0.0.1", HostReach::ThisMachine},
      {"0177.0.0.1", HostReach::ThisMachine},
      {"%31%32%37.0.0.1", HostReach::ThisMachine},
      {"0.0.0.0", HostReach::ThisMachine},
      {"0", HostReach::ThisMachine},
      {"[::1]", HostReach::ThisMachine},
      {"[::]", HostReach::ThisMachine},
      {"[::ffff:127.0.0.1]", HostReach::ThisMachine},
      {"[::ffff:7f00:1]", HostReach::ThisMachine},
      {"", HostReach::ThisMachine},
      {"256.1.1.1", HostReach::ThisMachine},  // no address at all: refused like the nearest one
      {"10.1.2.3", HostReach::LocalNetwork},
      {"172.16.0.1", HostReach::LocalNetwork},
      {"172.31.255.255", HostReach::LocalNetwork},
      {"192.168.1.1", HostReach::LocalNetwork},
      {"169.254.169.254", HostReach::LocalNetwork},
      {"100.64.0.1", HostReach::LocalNetwork},
      {"[fd12::1]", HostReach::LocalNetwork},
      {"[fc00::]", HostReach::LocalNetwork},
      {"[fe80::1%25eth0]", HostReach::LocalNetwork},
      {"[febf::1]", HostReach::LocalNetwork},
      {"[::ffff:192.168.0.1]", HostReach::LocalNetwork},
      {"intranet", HostReach::LocalNetwork},
      {"printer.local", HostReach::LocalNetwork},
      {"wiki.corp.internal", HostReach::LocalNetwork},
      {"nas.home.arpa", HostReach::LocalNetwork},
      {"172.15.255.255", HostReach::Internet},
      {"172.32.0.1", HostReach::Internet},
      {"100.128.0.1", HostReach::Internet},
      {"8.8.8.8", HostReach::Internet},
      {"[2001:db8::1]", HostReach::Internet},
      {"[fec0::1]", HostReach::LocalNetwork},
      {"example.com", HostReach::Internet},
      {"www.w3.org", HostReach::Internet},
      {"127.0.0.1.example.com", HostReach::Internet},
      {"localhost.example.com", HostReach::Internet},
  };
  for (const Case& c : cases) EXPECT_STREQ(reachName(hostReach(c.host)), reachName(c.reach)) << c.host;
}

TEST(TextVersion, WhatIsSentAndToWhom) {
  const TextVersionService internet{"www.w3.org", ""};
  const TextVersionService lan{"10.0.0.5:8443", ""};
  const TextVersionService local{"127.0.0.1:8443", ""};
  struct Case {
    const TextVersionService* service;
    const char* page;
    const char* sent;  // the page address as it goes out; nullptr when refused
  };
  const Case cases[] = {
      {&internet, "https://example.com/a?q=1", "https://example.com/a?q=1"},
      // User name and password never go out, nor the fragment; the query does.
      {&internet, "http://user:pa%40ss@example.com:8080/p?token=1#frag", "http://example.com:8080/p?token=1"},
      {&internet, "HTTP://u@Example.com", "HTTP://Example.com"},
      {&internet, " http://example.com/\t", "http://example.com/"},
      // An "@" after the host is no user name.
      {&internet, "https://example.com/@me?x=a@b", "https://example.com/@me?x=a@b"},
      {&internet, "file:///etc/passwd", nullptr},
      {&internet, "ftp://example.com/", nullptr},
      {&internet, "javascript:alert(1)", nullptr},
      {&internet, "example.com", nullptr},
      {&internet, "http://127.0.0.1:8080/", nullptr},
      {&internet, "http://user:pw@localhost/", nullptr},
      {&internet, "http://[::1]/", nullptr},
      {&internet, "http://192.168.0.10/admin", nullptr},
      {&internet, "http://intranet/", nullptr},
      {&internet, "http://169.254.169.254/latest/meta-data/", nullptr},
      // The host that matters is the one after the last "@" before the path.
      {&internet, "http://example.com@127.0.0.1/", nullptr},
      // Addresses that readers take apart differently are not judged at all.
      {&internet, "http://example.com\\@127.0.0.1/", nullptr},
      {&internet, "http://user.com:pw\\@example.com/", nullptr},
      {&internet, "https://a@b@example.com/", nullptr},
      {&internet, "http:\\\\example.com\\", nullptr},
      {&internet, "http:example.com", nullptr},
      {&internet, "http://127.0.\n0.1/", nullptr},
      // A service nearer home may be asked about pages as near as itself.
      {&lan, "http://192.168.0.10/admin", "http://192.168.0.10/admin"},
      {&lan, "https://example.com/", "https://example.com/"},
      {&lan, "http://localhost/", nullptr},
      {&local, "http://127.0.0.1:8080/p", "http://127.0.0.1:8080/p"},
      {&local, "http://u:p@[::1]:8080/#x", "http://[::1]:8080/"},
      {&local, "file:///etc/passwd", nullptr},
  };
  for (const Case& c : cases) {
    const TextVersionRequest r = textVersionRequest(*c.service, c.page);
    if (c.sent) {
      EXPECT_EQ(r.address, html2txtAddress(c.service->host, c.sent)) << c.page;
      EXPECT_EQ(r.refusal, "") << c.page;
    } else {
      EXPECT_EQ(r.address, "") << c.page;
      EXPECT_TRUE(r.refusal.starts_with("No text version: ")) << c.page;
    }
  }
}

}  // namespace
