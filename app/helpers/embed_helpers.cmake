# Writes one C++ source that holds the remote helpers as byte arrays, so the program carries them byte
# for byte and never reads them from disk at run time.
# cmake -DOUTPUT=out.cpp -DLINUX_HELPER=a.py -DWINDOWS_HELPER=b.ps1 -DBOOTSTRAP=c.ps1 -P embed_helpers.cmake

function(append_embedded out_var function_name path)
  file(READ "${path}" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)"
         "\\1\n" bytes "${bytes}")
  set(text "${${out_var}}
namespace {
constexpr unsigned char k_${function_name}[] = {
${bytes}};
}  // namespace

std::string_view ${function_name}() {
  return {reinterpret_cast<const char*>(k_${function_name}), sizeof(k_${function_name})};
}
")
  set(${out_var} "${text}" PARENT_SCOPE)
endfunction()

set(source "// Generated from app/helpers by embed_helpers.cmake; do not edit.
#include \"kestova/remote/helper_scripts.h\"

namespace kestova {
")
append_embedded(source linux_helper_script "${LINUX_HELPER}")
append_embedded(source windows_helper_script "${WINDOWS_HELPER}")
append_embedded(source powershell_bootstrap "${BOOTSTRAP}")
string(APPEND source "
}  // namespace kestova
")
file(WRITE "${OUTPUT}.tmp" "${source}")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
