// The remote helpers, embedded in the program byte for byte (generated from app/helpers at build time).
// The remote scan sends them over ssh: the Python helper inside the remote command, the PowerShell
// bootstrap after -EncodedCommand and the PowerShell helper as the first line of standard input.
// The texts are constant; any thread may read them at any time.
#pragma once

#include <string_view>

namespace kestova {

// Python 3 helper for Linux hosts.
std::string_view linux_helper_script();
// Windows PowerShell 5.1 helper for Windows hosts.
std::string_view windows_helper_script();
// One-line PowerShell command (171 characters) that reads the Windows helper from standard input and runs it.
std::string_view powershell_bootstrap();

}  // namespace kestova
