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
# Lines leave in batches: sent one by one, each becomes its own SSH packet, and the ssh client then copies
# its whole buffer for every small packet once its output backs up. 50 ms keeps progress prompt.
FLUSH_BYTES = 65536
FLUSH_SECONDS = 0.05
STAMP_CACHE_LIMIT = 4096
VIRTUAL_ROOTS = ("/proc", "/sys", "/dev")
VIRTUAL_ROOT_BYTES = tuple(root.encode("ascii") for root in VIRTUAL_ROOTS)
NON_UTF8_MESSAGE = "Filename contains non-UTF-8 bytes; byte escapes are shown in the report."
ENCODER = json.JSONEncoder(ensure_ascii=True, separators=(",", ":"))
# The string encoder that ENCODER itself uses, for the node lines, which are written by hand because they
# are nearly every line; NODE_LINE is what ENCODER writes for a node, members in their fixed order.
QUOTE = json.encoder.encode_basestring_ascii
NODE_LINE = ('{"event":"node","node":{"id":%d,"parentId":%s,"name":%s,"path":%s,"kind":"%s",'
             '"logicalBytes":%d,"allocatedBytes":%d,"files":%d,"directories":%d,"modified":%s,'
             '"complete":%s,"shared":%s}}\n')
# NODE_LINE for a regular file, around the parent's id, which a folder's files share.
FILE_LINE_HEAD = '{"event":"node","node":{"id":%d,"parentId":'
FILE_LINE_TAIL = (',"name":%s,"path":%s,"kind":"file","logicalBytes":%d,"allocatedBytes":%d,"files":1,'
                  '"directories":0,"modified":%s,"complete":true,"shared":%s}}\n')
MOUNT_MESSAGE = ("Another filesystem or a virtual system directory was excluded; "
                 "scan that filesystem separately.")
KIND_BITS = 0o170000
IS_FILE = stat.S_IFREG
IS_DIRECTORY = stat.S_IFDIR
IS_LINK = stat.S_IFLNK


class Output(object):
    """Event lines for standard output: written out when 64 KiB are pending, at the first check 50 ms or
    more after the last flush, and by flush() after the last line."""

    def __init__(self):
        # One buffer, allocated once, that writes itself out whenever it is full; it takes care of partial
        # writes as well.
        self.stream = io.BufferedWriter(io.FileIO(sys.stdout.fileno(), "wb", closefd=False), FLUSH_BYTES)
        self.flushed = time.monotonic()

    def write(self, line):
        self.stream.write(line.encode("ascii"))

    def flush_if_due(self, now):
        if now - self.flushed >= FLUSH_SECONDS:
            self.flush(now)

    def flush(self, now):
        self.stream.flush()
        self.flushed = now


OUTPUT = Output()
STAMPS = {}
NO_TIME = ("null", "null")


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
    OUTPUT.write(ENCODER.encode(record) + "\n")


# A node's "modified" is kept as its JSON text already.
def emit_node(node):
    parent = node["parentId"]
    OUTPUT.write(NODE_LINE % (
        node["id"], "null" if parent is None else parent, QUOTE(node["name"]), QUOTE(node["path"]),
        node["kind"], node["logicalBytes"], node["allocatedBytes"], node["files"], node["directories"],
        node["modified"], "true" if node["complete"] else "false", "true" if node["shared"] else "false"))


def stamp(seconds):
    # The JSON texts of a modification time in whole `seconds`, as datetime writes it in UTC: the format
    # for six fraction digits, and the text without a fraction. Files of one tree share their seconds often,
    # so the texts of a bounded number of seconds are kept.
    texts = STAMPS.get(seconds)
    if texts is not None:
        return texts
    try:
        whole = datetime.datetime.fromtimestamp(seconds, datetime.timezone.utc).isoformat()[:-6]
        texts = ('"' + whole + '.%06d+00:00"', '"' + whole + '+00:00"')
    except (OverflowError, OSError, ValueError):
        texts = NO_TIME
    if len(STAMPS) >= STAMP_CACHE_LIMIT:
        STAMPS.clear()
    STAMPS[seconds] = texts
    return texts


def modified_json(mtime_ns):
    seconds, nanos = divmod(mtime_ns, 1000000000)
    texts = stamp(seconds)
    micros = nanos // 1000
    if micros and texts is not NO_TIME:
        return texts[0] % micros
    return texts[1]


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


class Frame(object):
    """One open directory: its node (its running totals), its listing (None when it could not be opened),
    whether it is complete so far, and what its entries share: their path prefix and their parent's part
    of a file's line."""

    __slots__ = ("node", "listing", "complete", "prefix", "file_line")

    def __init__(self, node):
        self.node = node
        self.listing = None
        self.complete = True
        path = node["path"]
        self.prefix = "" if path == "." else path + "/"
        self.file_line = FILE_LINE_HEAD + str(node["id"]) + FILE_LINE_TAIL


def run():
    # The counters and the next id; plain locals, because every entry touches them.
    next_id = 0
    entries = 1
    files = 0
    directories = 1
    logical = 0
    device = None
    seen_links = set()
    stack = []
    monotonic = time.monotonic
    clock = monotonic()
    write = OUTPUT.write

    def node_for(parent, name, path, kind, modified):
        nonlocal next_id
        node = {"id": next_id, "parentId": parent, "name": name, "path": path,
                "kind": kind, "logicalBytes": 0, "allocatedBytes": 0, "files": 0,
                "directories": 0, "modified": modified, "complete": kind != "directory",
                "shared": False}
        next_id += 1
        return node

    def issue(path, kind, message):
        emit("issue", {"path": encodable(path), "kind": kind,
                       "message": encodable(message[:MESSAGE_LIMIT])})

    def os_issue(path, error):
        kind = "permissionDenied" if isinstance(error, PermissionError) else "ioError"
        issue(path, kind, error_text(error))

    def open_frame(node, location):
        node["complete"] = False
        emit_node(node)
        frame = Frame(node)
        try:
            frame.listing = os.scandir(location)
        except OSError as error:
            os_issue(node["path"], error)
            frame.complete = False
        stack.append(frame)

    def emit_partial():
        above = None
        for frame in reversed(stack):
            copy = dict(frame.node)
            if above is not None:
                copy["logicalBytes"] += above["logicalBytes"]
                copy["allocatedBytes"] += above["allocatedBytes"]
                copy["files"] += above["files"]
                copy["directories"] += above["directories"] + 1
            copy["complete"] = False
            emit_node(copy)
            above = copy

    def close_frame(frame):
        if frame.listing is not None:
            frame.listing.close()
        node = frame.node
        node["complete"] = frame.complete
        emit_node(node)
        stack.pop()
        if stack:
            parent = stack[-1]
            totals = parent.node
            totals["logicalBytes"] += node["logicalBytes"]
            totals["allocatedBytes"] += node["allocatedBytes"]
            totals["files"] += node["files"]
            totals["directories"] += node["directories"] + 1
            parent.complete = parent.complete and node["complete"]

    def progress(current_path):
        emit("progress", {"entries": entries, "files": files, "directories": directories,
                          "logicalBytes": logical, "currentPath": current_path})

    def walk_top_frame():
        # Handles the top frame's entries until its listing ends (it is then closed) or a directory to
        # enter is met (its frame is then the top). The frame's totals are kept in locals meanwhile and put
        # back into its node wherever they are read: before snapshots, before a child's frame, at the end.
        nonlocal next_id, entries, files, directories, logical, clock
        frame = stack[-1]
        node = frame.node
        listing = frame.listing
        if listing is None:
            close_frame(frame)
            return
        advance = listing.__next__
        parent_id = node["id"]
        prefix = frame.prefix
        file_line = frame.file_line
        sum_logical = node["logicalBytes"]
        sum_allocated = node["allocatedBytes"]
        sum_files = node["files"]
        while True:
            try:
                entry = advance()
            except StopIteration:
                break
            except OSError as error:
                os_issue(node["path"], error)
                frame.complete = False
                break
            name, valid = display_name(entry.name)
            path = prefix + name
            entries += 1
            if not valid:
                issue(path, "invalidNameEncoding", NON_UTF8_MESSAGE)
            try:
                info = entry.stat(follow_symlinks=False)
            except OSError as error:
                os_issue(path, error)
                frame.complete = False
                continue
            kind_bits = info.st_mode & KIND_BITS
            entered = False
            if kind_bits == IS_FILE:
                repeated = False
                if info.st_nlink > 1:
                    identity = (info.st_dev, info.st_ino)
                    repeated = identity in seen_links
                    seen_links.add(identity)
                size = info.st_size
                allocated = 0 if repeated else 512 * info.st_blocks
                files += 1
                logical += size
                sum_logical += size
                sum_allocated += allocated
                sum_files += 1
                write(file_line % (next_id, QUOTE(name), QUOTE(path), size, allocated,
                                   modified_json(info.st_mtime_ns), "true" if repeated else "false"))
                next_id += 1
            elif kind_bits == IS_DIRECTORY:
                directories += 1
                child = node_for(parent_id, name, path, "directory", modified_json(info.st_mtime_ns))
                if info.st_dev != device or entry.path in VIRTUAL_ROOT_BYTES:
                    child["complete"] = False
                    frame.complete = False
                    node["directories"] += 1
                    emit_node(child)
                    issue(path, "mountBoundarySkipped", MOUNT_MESSAGE)
                else:
                    node["logicalBytes"] = sum_logical
                    node["allocatedBytes"] = sum_allocated
                    node["files"] = sum_files
                    open_frame(child, entry.path)
                    entered = True
            else:
                emit_node(node_for(parent_id, name, path,
                                   "link" if kind_bits == IS_LINK else "special",
                                   modified_json(info.st_mtime_ns)))
            now = monotonic()
            if entries % PROGRESS_EVERY == 0 or now - clock >= PROGRESS_SECONDS:
                node["logicalBytes"] = sum_logical
                node["allocatedBytes"] = sum_allocated
                node["files"] = sum_files
                emit_partial()
                progress(path)
                clock = now
            OUTPUT.flush_if_due(now)
            if entered:
                return
        node["logicalBytes"] = sum_logical
        node["allocatedBytes"] = sum_allocated
        node["files"] = sum_files
        close_frame(frame)

    try:
        root = read_request()
        info = os.lstat(root)
        if not stat.S_ISDIR(info.st_mode):
            raise ValueError("The root must be a directory and cannot be a symbolic link")
        device = info.st_dev
        root_node = node_for(None, encodable(os.path.basename(root) or root), ".", "directory",
                             modified_json(info.st_mtime_ns))
        open_frame(root_node, root.encode("utf-8"))
        while stack:
            walk_top_frame()
        progress(".")
        emit("finished", {"cancelled": False})
        return 0
    except (OSError, ValueError, TypeError, KeyError) as error:
        issue(".", "remoteError", error_text(error))
        return 1
    finally:
        OUTPUT.flush(monotonic())


sys.exit(run())
