"""Checks of the full-disk test on a stored scans.db and the console's answers.

  earlier DB ANSWERS            the small scan completed; prints its stored rows, for later comparison
  final DB ANSWERS EARLIER SIZE the filling scan's waited-for end, against the store
  listed DB LIST ANSWERS EARLIER SIZE  a later start's list, against the store and the earlier end
  dead DB ID STATUS             the killed scan is stored with STATUS; once "failed", repaired in full
  answered ANSWERS ID           list_scans and get_scan answer the killed scan as the repair will close it, and
                                that its repair waits for space
"""
import json
import sqlite3
import sys

DISK_FULL = "database or disk is full"
INTERRUPTED = "The previous scan was interrupted when Kestova closed. Start a new scan to refresh it."
WAITS_FOR_SPACE = " Its repair waits until the disk has free space again."


def last_answer(path):
    answer = json.loads(open(path).read().splitlines()[-1])
    assert answer["ok"], answer
    return answer["value"]


def stored_rows(db, scan_id):
    connection = sqlite3.connect("file:%s?mode=ro" % db, uri=True)
    try:
        info = connection.execute("SELECT info FROM scans WHERE id=?", (scan_id,)).fetchone()[0]
        nodes = connection.execute("SELECT id, info FROM nodes WHERE scan_id=? ORDER BY id", (scan_id,)).fetchall()
        integrity = connection.execute("PRAGMA integrity_check").fetchone()[0]
    finally:
        connection.close()
    return json.loads(info), [(node_id, json.loads(text)) for node_id, text in nodes], integrity


def check_agrees_with_nodes(size, info, nodes):
    """The record and the root hold what the stored nodes sum to."""
    by_id = {node_id: node for node_id, node in nodes}
    leaves = [node for node in by_id.values() if node["kind"] != "directory"]
    folders = [node for node in by_id.values() if node["kind"] == "directory"]
    root = by_id[0]
    expected = {
        "logicalBytes": str(sum(int(node["logicalBytes"]) for node in leaves)),
        "files": sum(node["files"] for node in leaves),
        "directories": len(folders) - 1,
    }
    for field, value in expected.items():
        assert info[field] == value, (size, "record", field, info[field], value)
        assert root[field] == value, (size, "root", field, root[field], value)
    assert info["entries"] == len(nodes), (size, "entries", info["entries"], len(nodes))
    for folder in folders:
        children = [node for node in by_id.values() if node.get("parentId") == folder["id"]]
        total = sum(int(child["logicalBytes"]) for child in children)
        assert int(folder["logicalBytes"]) == total, (size, "folder", folder["path"], folder["logicalBytes"], total)


def check_ending(db, size, answered, earlier):
    info, nodes, integrity = stored_rows(db, answered["id"])
    assert integrity == "ok", (size, integrity)
    assert info == answered, (size, "stored", info, "answered", answered)
    assert info["status"] == "failed" and info["error"] == DISK_FULL, (size, info["status"], info["error"])
    check_agrees_with_nodes(size, info, nodes)
    kept = stored_rows(db, earlier["info"]["id"])
    assert [kept[0], [list(n) for n in kept[1]]] == [earlier["info"], earlier["nodes"]], (size, "earlier scan changed")
    print("%s: filled at %d stored nodes (%s bytes)" % (size, len(nodes), info["logicalBytes"]), file=sys.stderr)


def main(mode, db, *rest):
    if mode == "earlier":
        answered = last_answer(rest[0])
        assert answered["status"] == "completed", answered
        info, nodes, _ = stored_rows(db, answered["id"])
        print(json.dumps({"info": info, "nodes": [list(n) for n in nodes]}))
    elif mode == "final":
        answers, earlier, size = rest
        check_ending(db, size, last_answer(answers), json.load(open(earlier)))
    elif mode == "listed":
        listing, answers, earlier, size = rest
        listed = last_answer(listing)
        ended = last_answer(answers)
        match = [scan for scan in listed if scan["id"] == ended["id"]]
        assert match == [ended], (size, "listed", match, "ended", ended)
        check_ending(db, size, ended, json.load(open(earlier)))
    elif mode == "dead":
        scan_id, status = rest
        info, nodes, integrity = stored_rows(db, scan_id)
        assert integrity == "ok", integrity
        assert info["status"] == status, (info["status"], status)
        if status == "failed":
            assert info["error"] == INTERRUPTED, info
            check_agrees_with_nodes("dead", info, nodes)
    elif mode == "answered":
        scan_id = rest[0]
        lines = [json.loads(line) for line in open(db).read().splitlines()]
        assert all(line["ok"] for line in lines), lines
        listed = [scan for scan in lines[0]["value"] if scan["id"] == scan_id]
        assert listed == [lines[1]["value"]], (listed, lines[1])
        info = lines[1]["value"]
        assert info["status"] == "failed" and info["error"] == INTERRUPTED + WAITS_FOR_SPACE and info["finishedAt"], info
    else:
        raise SystemExit("unknown mode " + mode)


main(*sys.argv[1:])
