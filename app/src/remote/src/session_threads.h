// Bodies of a session's stream threads. Each owns its pipe and closes it when it ends, and none lets an
// exception out of its thread.
#pragma once

#include <string>
#include <vector>

#include "kestova/common/bounded_channel.h"
#include "checked_line.h"
#include "kestova/common/result.h"
#include "kestova/remote/event_line_reader.h"
#include "kestova/platform/process.h"

namespace kestova {

// A line, read and checked, or the reader's error text.
using CheckedEntry = Result<CheckedLine>;
// Lines cross to the session in batches, in the order read: handing each over alone costs both threads a lock
// and often a wake-up per line. A batch goes once it holds 256 lines or 64 KiB of line text, once no whole line
// is left in the reader's buffer (so no line waits for the next read), and with the error that ends the reading.
// A batch is so about one read of the pipe, and each time the session frees half the channel the reader takes
// some 512 KiB from ssh at once: drained in small pieces, ssh moves what it holds for every piece, which cost it
// about half a second of CPU in a scan of 200,000 entries.
using CheckedBatch = std::vector<CheckedEntry>;
using EventLineChannel = BoundedChannel<CheckedBatch>;

// Writes all of `bytes`, then one line feed if that succeeded; failures are ignored. Closes the pipe.
void feed_stdin_line(PipeEnd pipe, std::string bytes);

// Reads event lines until the end of the stream, an error (which it sends) or the receiver's going, and
// sends them checked, in batches. Dropping the sender at the end is what the session sees as the stream closing.
void forward_event_lines(PipeEnd pipe, EventLineChannel::Sender sender);

// The same over any source of bytes. An exception on the way is sent as the read error "Could not read SSH
// scan data", as a failed read is.
void forward_lines_from(BufferedReader::ReadBytes read, EventLineChannel::Sender& sender);

}  // namespace kestova
