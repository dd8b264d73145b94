"""Kestova SSH helper: metadata-only, iterative, bounded-memory traversal."""
import datetime
import io
import json
import os
import stat
import sys
import time

REQUEST_LIMIT = 131072
MESSAGE_LIMIT = 8192
PROGRESS_EVERY = 250
PROGRESS_SECONDS = 0.25
VIRTUAL_ROOTS = ("/proc", "/sys", "/dev")
NON_UTF8_MESSAGE = "Filename contains non-UTF-8 bytes; byte escapes are shown in the report."
ENCODER = json.JSONEncoder(ensure_ascii=True, separators=(",", ":"))
MOUNT_MESSAGE = ("Another filesystem or a virtual system directory was excluded; "
                 "scan that filesystem separately.")


def encodable(text):
    # A lone surrogate stands for an undecodable name byte; it is sent as its escape text
    # (\udcff), because JSON cannot carry it.
    return text.encode("utf-8", "backslashreplace").decode("utf-8")


def display_name(raw_name):
    # Most names are valid UTF-8; only the others pay for the escaping.
    try:
        return raw_name.decode("utf-8"), True
    except UnicodeDecodeError:
        return encodable(raw_name.decode("utf-8", "surrogateescape")), False


# Every text handed to emit is encodable already: names and paths from display_name, other texts
# through encodable, so no line is walked twice.
def emit(event, payload):
    record = {"event": event}
    record.update(payload)
    line = ENCODER.encode(record) + "\n"
    data = memoryview(line.encode("ascii"))
    out = sys.stdout.buffer
    # Unbuffered standard output may take a large line in several writes.
    while data:
        data = data[out.write(data):]
    out.flush()


def stamp(mtime_ns):
    try:
        seconds, nanos = divmod(mtime_ns, 1000000000)
        moment = datetime.datetime.fromtimestamp(seconds, datetime.timezone.utc)
        return (moment + datetime.timedelta(microseconds=nanos // 1000)).isoformat()
    except (OverflowError, OSError, ValueError):
        return None


def error_text(error):
    # Paths are bytes here; show them as text, not as a bytes literal.
    if isinstance(error, OSError) and error.strerror:
        text = "[Errno %s] %s" % (error.errno, error.strerror)
        if error.filename is not None:
            name = error.filename
            if isinstance(name, bytes):
                name = name.decode("utf-8", "surrogateescape")
            text += ": '%s'" % name
        return text[:MESSAGE_LIMIT]
    return str(error)[:MESSAGE_LIMIT]


def read_request():
    text = io.TextIOWrapper(sys.stdin.buffer, encoding="utf-8", errors="strict")
    line = text.readline(REQUEST_LIMIT + 1)
    if line.endswith("\n"):
        line = line[:-1]
    if len(line) > REQUEST_LIMIT:
        raise ValueError("Scan request exceeds the permitted size")
    request = json.loads(line)
    root = request.get("root") if isinstance(request, dict) else None
    if not isinstance(root, str) or not root or "\0" in root:
        raise ValueError("A valid root directory is required")
    root = os.path.abspath(os.path.expanduser(root))
    if root.startswith("//"):
        # POSIX keeps two leading slashes; they name the same folder here.
        root = "/" + root.lstrip("/")
    for virtual in VIRTUAL_ROOTS:
        if root == virtual or root.startswith(virtual + "/"):
            raise ValueError("Virtual system filesystems /proc, /sys, and /dev are excluded "
                             "from storage scans")
    return root


def run():
    state = {"next_id": 0, "entries": 1, "files": 0, "directories": 1, "logical": 0,
             "clock": time.monotonic()}
    seen_links = set()
    stack = []

    def node_for(parent, name, path, kind, modified):
        node = {"id": state["next_id"], "parentId": parent, "name": name, "path": path,
                "kind": kind, "logicalBytes": 0, "allocatedBytes": 0, "files": 0,
                "directories": 0, "modified": modified, "complete": kind != "directory",
                "shared": False}
        state["next_id"] += 1
        return node

    def issue(path, kind, message):
        emit("issue", {"path": encodable(path), "kind": kind,
                       "message": encodable(message[:MESSAGE_LIMIT])})

    def os_issue(path, error):
        kind = "permissionDenied" if isinstance(error, PermissionError) else "ioError"
        issue(path, kind, error_text(error))

    def open_frame(node, location):
        node["complete"] = False
        emit("node", {"node": node})
        frame = {"node": node, "location": location, "listing": None, "complete": True}
        try:
            frame["listing"] = os.scandir(location)
        except OSError as error:
            os_issue(node["path"], error)
            frame["complete"] = False
        stack.append(frame)

    def emit_partial():
        above = None
        for frame in reversed(stack):
            copy = dict(frame["node"])
            if above is not None:
                copy["logicalBytes"] += above["logicalBytes"]
                copy["allocatedBytes"] += above["allocatedBytes"]
                copy["files"] += above["files"]
                copy["directories"] += above["directories"] + 1
            copy["complete"] = False
            emit("node", {"node": copy})
            above = copy

    def next_entry(frame):
        if frame["listing"] is None:
            return None
        try:
            return next(frame["listing"], None)
        except OSError as error:
            os_issue(frame["node"]["path"], error)
            frame["complete"] = False
            return None

    def close_frame(frame):
        if frame["listing"] is not None:
            frame["listing"].close()
        node = frame["node"]
        node["complete"] = frame["complete"]
        emit("node", {"node": node})
        stack.pop()
        if stack:
            parent = stack[-1]
            totals = parent["node"]
            totals["logicalBytes"] += node["logicalBytes"]
            totals["allocatedBytes"] += node["allocatedBytes"]
            totals["files"] += node["files"]
            totals["directories"] += node["directories"] + 1
            parent["complete"] = parent["complete"] and node["complete"]

    def handle_entry(frame, entry):
        parent = frame["node"]
        raw_name = entry.name
        name, valid = display_name(raw_name)
        path = name if parent["path"] == "." else parent["path"] + "/" + name
        state["entries"] += 1
        if not valid:
            issue(path, "invalidNameEncoding", NON_UTF8_MESSAGE)
        location = os.path.join(frame["location"], raw_name)
        try:
            info = os.lstat(location)
        except OSError as error:
            os_issue(path, error)
            frame["complete"] = False
            return None
        mode = info.st_mode
        if stat.S_ISDIR(mode):
            kind = "directory"
        elif stat.S_ISREG(mode):
            kind = "file"
        elif stat.S_ISLNK(mode):
            kind = "link"
        else:
            kind = "special"
        node = node_for(parent["id"], name, path, kind, stamp(info.st_mtime_ns))
        if kind == "directory":
            state["directories"] += 1
            absolute = location.decode("utf-8", "surrogateescape")
            if info.st_dev != state["device"] or absolute in VIRTUAL_ROOTS:
                node["complete"] = False
                frame["complete"] = False
                parent["directories"] += 1
                emit("node", {"node": node})
                issue(path, "mountBoundarySkipped", MOUNT_MESSAGE)
            else:
                open_frame(node, location)
        elif kind == "file":
            repeated = False
            if info.st_nlink > 1:
                identity = (info.st_dev, info.st_ino)
                repeated = identity in seen_links
                seen_links.add(identity)
            node["shared"] = repeated
            node["logicalBytes"] = info.st_size
            node["allocatedBytes"] = 0 if repeated else 512 * info.st_blocks
            node["files"] = 1
            state["files"] += 1
            state["logical"] += info.st_size
            parent["logicalBytes"] += node["logicalBytes"]
            parent["allocatedBytes"] += node["allocatedBytes"]
            parent["files"] += 1
            emit("node", {"node": node})
        else:
            emit("node", {"node": node})
        return path

    def progress(current_path):
        emit("progress", {"entries": state["entries"], "files": state["files"],
                          "directories": state["directories"], "logicalBytes": state["logical"],
                          "currentPath": current_path})

    try:
        root = read_request()
        info = os.lstat(root)
        if not stat.S_ISDIR(info.st_mode):
            raise ValueError("The root must be a directory and cannot be a symbolic link")
        state["device"] = info.st_dev
        root_node = node_for(None, encodable(os.path.basename(root) or root), ".", "directory",
                             stamp(info.st_mtime_ns))
        open_frame(root_node, root.encode("utf-8"))
        while stack:
            frame = stack[-1]
            entry = next_entry(frame)
            if entry is None:
                close_frame(frame)
                continue
            path = handle_entry(frame, entry)
            if path is None:
                continue
            now = time.monotonic()
            if state["entries"] % PROGRESS_EVERY == 0 or now - state["clock"] >= PROGRESS_SECONDS:
                emit_partial()
                progress(path)
                state["clock"] = now
        progress(".")
        emit("finished", {"cancelled": False})
        return 0
    except (OSError, ValueError, TypeError, KeyError) as error:
        issue(".", "remoteError", error_text(error))
        return 1


sys.exit(run())
