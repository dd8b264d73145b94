#include "kestova/platform/ip_literal.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <string>

namespace kestova {
namespace {

bool parses_as(int family, std::string_view text) {
  // inet_pton reads a C string: a NUL inside the text would end it early and let a suffix pass.
  if (text.find('\0') != std::string_view::npos) return false;
  const std::string copy(text);
  unsigned char address[sizeof(in6_addr)];
  return inet_pton(family, copy.c_str(), address) == 1;
}

}  // namespace

bool is_ipv4_literal(std::string_view text) { return parses_as(AF_INET, text); }

bool is_ipv6_literal(std::string_view text) { return parses_as(AF_INET6, text); }

}  // namespace kestova
