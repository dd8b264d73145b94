// Bodies of a session's stream threads. Each owns its pipe and closes it when it ends, and none lets an
// exception out of its thread.
#pragma once

#include <string>

#include "kestova/common/bounded_channel.h"
#include "checked_line.h"
#include "kestova/common/result.h"
#include "kestova/remote/event_line_reader.h"
#include "kestova/platform/process.h"

namespace kestova {

// One entry of the event-line channel: a line, read and checked, or the reader's error text.
using EventLineChannel = BoundedChannel<Result<CheckedLine>>;

// Writes all of `bytes`, then one line feed if that succeeded; failures are ignored. Closes the pipe.
void feed_stdin_line(PipeEnd pipe, std::string bytes);

// Reads event lines until the end of the stream, an error (which it sends) or the receiver's going, and
// sends each one checked. Dropping the sender at the end is what the session sees as the stream closing.
void forward_event_lines(PipeEnd pipe, EventLineChannel::Sender sender);

// The same over any source of bytes. An exception on the way is sent as the read error "Could not read SSH
// scan data", as a failed read is.
void forward_lines_from(BufferedReader::ReadBytes read, EventLineChannel::Sender& sender);

}  // namespace kestova
