# Adds the embedded remote helpers to a target: the generated source defines linux_helper_script,
# windows_helper_script and powershell_bootstrap (kestova/remote/helper_scripts.h).
set(KESTOVA_HELPERS_DIR ${CMAKE_CURRENT_LIST_DIR})

function(kestova_embed_helpers target)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/helper_scripts_embedded.cpp)
  set(inputs
    ${KESTOVA_HELPERS_DIR}/linux_helper.py
    ${KESTOVA_HELPERS_DIR}/windows_helper.ps1
    ${KESTOVA_HELPERS_DIR}/powershell_bootstrap.ps1)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND}
      -DOUTPUT=${output}
      -DLINUX_HELPER=${KESTOVA_HELPERS_DIR}/linux_helper.py
      -DWINDOWS_HELPER=${KESTOVA_HELPERS_DIR}/windows_helper.ps1
      -DBOOTSTRAP=${KESTOVA_HELPERS_DIR}/powershell_bootstrap.ps1
      -P ${KESTOVA_HELPERS_DIR}/embed_helpers.cmake
    DEPENDS ${inputs} ${KESTOVA_HELPERS_DIR}/embed_helpers.cmake
    COMMENT "Embedding the remote helpers"
    VERBATIM)
  target_sources(${target} PRIVATE ${output})
endfunction()
