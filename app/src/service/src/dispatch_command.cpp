/*
 * Routes a named command to its code and turns the outcome into a reply. cancel_scan and
 * default_root are answered on the calling thread, before dispatch_command returns. The others go
 * first to a task worker, which fetches the state and decodes, and then to the blocking pool,
 * which runs the job. Refusals, failed posts and exceptions on the way become failure replies, so
 * the caller is not left waiting. A return of false means that the name is unknown and reply was
 * not called.
 */
#include <exception>
#include <map>

#include "kestova/common/json_writer.h"
#include "kestova/service/commands.h"
#include "kestova/service/coordinator.h"
#include "kestova/service/default_root.h"
#include "kestova/service/task_runtime.h"
#include "src/command_args.h"
#include "src/command_jobs.h"

namespace kestova {

std::string command_not_found_error(std::string_view name) { return "command " + std::string(name) + " not found"; }

std::string missing_state_error(std::string_view command) {
  return "state not managed for field `state` on command `" + std::string(command) +
         "`: the application has not finished starting";
}

std::string failed_task_error(std::string_view message) {
  return "the command task failed: " + std::string(message);
}

namespace {

// The text must be JSON already, as it is passed on without quoting; failure, by contrast, takes
// plain text and quotes it.
CommandAnswer success(std::string json) { return {true, std::move(json)}; }

CommandAnswer failure(std::string_view text) {
  CommandAnswer answer{false, {}};
  append_json_string(answer.json, text);
  return answer;
}

// Swallowing the exception also keeps the callers' catch blocks from answering the same call a
// second time.
void send(const CommandReply& reply, CommandAnswer answer) {
  try {
    reply(std::move(answer));
  } catch (...) {
    // A reply channel that fails has nobody left to tell.
  }
}

CommandAnswer answer_from(Result<std::string> result) {
  return result ? success(std::move(*result)) : failure(result.error());
}

// The job runs on the blocking pool; an exception that escapes it is the task's unexpected failure.
void run_job(const CommandJob& job, const CommandReply& reply) {
  // The answer is settled before send is called, so the try block covers the job alone and one
  // reply goes out whichever branch was taken.
  CommandAnswer answer;
  try {
    answer = answer_from(job());
  } catch (const std::exception& unexpected) {
    answer = failure(failed_task_error(unexpected.what()));
  } catch (...) {
    answer = failure(failed_task_error("unknown failure"));
  }
  send(reply, std::move(answer));
}

// Runs on a task worker: the state, the decoding and the checks, then the job on the blocking pool.
void run_task(const ManagedState& managed, const std::string& command, const std::string& arguments,
              const PrepareJob& prepare, const CommandReply& reply) {
  try {
    // The state is fetched here and not when the call was queued, so a call that arrives early
    // still succeeds if start-up finishes before a worker takes it.
    std::optional<AppState> state = managed.get();
    if (!state) return send(reply, failure(missing_state_error(command)));
    // The CommandArgs is a temporary that ends with this statement, so the job must not keep
    // pointers or references into it.
    Result<CommandJob> job = prepare(*state, CommandArgs(command, arguments));
    if (!job) return send(reply, failure(job.error()));
    Status posted = command_runtime().blocking.post([job = std::move(*job), reply] { run_job(job, reply); });
    // A refused post means the job will never run, so the reply has to come from here.
    if (!posted) send(reply, failure(failed_task_error(posted.error())));
  } catch (const std::exception& unexpected) {
    send(reply, failure(failed_task_error(unexpected.what())));
  } catch (...) {
    send(reply, failure(failed_task_error("unknown failure")));
  }
}

// An id that is not running still answers null, because cancel_scan treats a scan it cannot find
// as success. A repeated cancel, or one that comes just after the end, is therefore no error.
CommandAnswer run_cancel_scan(const ManagedState& managed, std::string_view arguments) {
  std::optional<AppState> state = managed.get();
  if (!state) return failure(missing_state_error("cancel_scan"));
  Result<std::string> scan_id = CommandArgs("cancel_scan", arguments).text("scanId");
  if (!scan_id) return failure(scan_id.error());
  Status cancelled = cancel_scan(*state, *scan_id);
  return cancelled ? success("null") : failure(cancelled.error());
}

CommandAnswer run_default_root() {
  CommandAnswer answer{true, {}};
  append_json_string(answer.json, default_root());
  return answer;
}

}  // namespace

bool dispatch_command(const ManagedState& managed, std::string_view name, std::string_view arguments,
                      CommandReply reply) {
  // Handled without a queue, so a cancel does not have to wait for a free worker while scans or
  // exports keep the pools busy.
  if (name == "cancel_scan" || name == "default_root") {
    CommandAnswer answer;
    try {
      answer = name == "cancel_scan" ? run_cancel_scan(managed, arguments) : run_default_root();
    } catch (const std::exception& unexpected) {
      answer = failure(failed_task_error(unexpected.what()));
    } catch (...) {
      answer = failure(failed_task_error("unknown failure"));
    }
    send(reply, std::move(answer));
    return true;
  }
  // Looked up before posting, so that an unknown name can be reported through the return value.
  const PrepareJob* prepare = find_async_command(name);
  if (prepare == nullptr) return false;
  try {
    // Name and arguments are copied into strings because the views may end with this call. The
    // copy of managed is enough to see a later place, since copies share one slot.
    Status posted = command_runtime().tasks.post(
        [managed, command = std::string(name), payload = std::string(arguments), prepare, reply] {
          run_task(managed, command, payload, *prepare, reply);
        });
    if (!posted) send(reply, failure(failed_task_error(posted.error())));
  } catch (const std::exception& unexpected) {
    send(reply, failure(failed_task_error(unexpected.what())));
  } catch (...) {
    send(reply, failure(failed_task_error("unknown failure")));
  }
  return true;
}

}  // namespace kestova
