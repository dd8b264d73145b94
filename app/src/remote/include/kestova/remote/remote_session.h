// One remote scan over ssh: the request checks, the ssh command line, and the session that reads the
// helper's event lines, checks each one and hands it to the scan's sink.
//
// Call order: the scan job calls run_ssh_scan; it checks, starts ssh and runs run_remote_session to the
// end of the ssh process. On success a Finished event has been applied to the sink. Events already applied
// stay applied after any failure.
// Threading: both run on the scan's worker thread, and so does every sink call. Each session has three
// detached stream threads of its own (standard input, output and error); they end with the ssh process,
// which the session always kills and reaps before it returns.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "kestova/common/result.h"
#include "kestova/remote/process_runner.h"
#include "kestova/scanner/cancel_flag.h"
#include "kestova/scanner/scan_event.h"
#include "kestova/store/records.h"

namespace kestova {

// Longest time without an accepted line; strictly more ends the scan.
inline constexpr std::chrono::milliseconds kRemoteStallLimit{90000};
// Batches of checked lines (256 lines or 64 KiB and one line at most each) that may wait between the reader and
// the session: up to about 1 MiB of lines, enough that the session rarely finds none while the reader waits to be
// woken.
inline constexpr std::size_t kEventLineChannelCapacity = 16;
// Room asked for in the pipe of ssh's standard output, so that ssh can keep reading from the network while
// the session commits a batch; the system's limit and its default pipe also serve.
inline constexpr std::size_t kSshOutputPipeBytes = std::size_t{1} << 20;

// The "ssh" road of the scan job: `request` supplies root, host, port (22 when absent), username, keyPath
// (an empty text counts as absent) and platform ("linux" when absent). No process is started when a check
// fails or `cancel` is already set (then the sink receives Finished with cancelled true).
Status run_ssh_scan(const ScanRequest& request, const std::filesystem::path& known_hosts,
                    const CancelFlag& cancel, const ScanEventSink& sink);

// Drives a started ssh to its end: feeds `input` and a line feed to its standard input, reads and checks
// the event lines, and decides from the stream, the exit code and standard error how the scan ended. A scan
// that ends unfinished fails with "SSH scan failed: " and the message of the helper's "remoteError" issue
// when it sent one, else standard error's text.
// `key_path`, when given, is hidden from the error text.
Status run_remote_session(ContainedChild child, std::string input, std::optional<std::string> key_path,
                          const CancelFlag& cancel, const ScanEventSink& sink);

// Captured standard error as text for the user: PowerShell's CLIXML error documents as their plain text,
// invalid UTF-8 replaced, then clean_message.
std::string stderr_text(std::string_view bytes);

// `text` with every occurrence of `key_path` replaced by "[private key]", left to right: byte for byte, and
// as ssh writes it in its messages (ssh_escaped_text).
std::string redact_key_path(std::string_view text, std::string_view key_path);

// `text` as ssh prints it on standard error: a backslash doubled, and every byte that is neither printable
// ASCII nor one of tab, line feed, backspace, bell and return as a backslash and three octal digits, so
// "é" (UTF-8) reads "\303\251".
std::string ssh_escaped_text(std::string_view text);

}  // namespace kestova
