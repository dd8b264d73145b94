// PowerShell started with an encoded command and no terminal writes its errors to standard error as
// CLIXML ("#< CLIXML" and an <Objs> document): markup, character escapes and terminal colours that a
// person should never see. Windows PowerShell 5.1 and PowerShell 7 both do it.
#pragma once

#include <string>
#include <string_view>

namespace kestova {

// `bytes` with every CLIXML document in it replaced by the text of its error strings: XML entities and
// _xHHHH_ escapes decoded, terminal escape sequences removed. Progress and other records are dropped; a
// document cut short gives what it holds so far. Everything outside a document is kept unchanged.
// Pure; any thread.
std::string plain_powershell_errors(std::string_view bytes);

}  // namespace kestova
