#pragma once
// Passwords never reach a log line: a URL is logged with the password of its user-info part
// replaced by "***" (http://cam:***@host/...), and so is the value of a password parameter of
// its query (...?Password=***).
#include <string>

namespace ocv {

// `url` with its passwords replaced by "***": the one between "user:" and "@" of the authority,
// and the values of the query parameters "password", "passwd" and "pwd" (any letter case). A URL
// without a password (or text that is no URL) comes back unchanged.
std::string MaskUrlPassword(const std::string& url);

}  // namespace ocv
