"""What every check of the house shares: a checker first proven on a small tree with the
faults it must catch, then run on the source tree, each finding one line."""
import pathlib
import sys
import tempfile


def findings_in_tree(files, find):
    """`find` run on a temporary tree of `files` (path: text)."""
    with tempfile.TemporaryDirectory() as tree:
        for path, text in files.items():
            (pathlib.Path(tree) / path).parent.mkdir(parents=True, exist_ok=True)
            (pathlib.Path(tree) / path).write_text(text, encoding="utf-8")
        return find(tree)


def run(usage, find, prove, failed, passed):
    """The check's command line: SOURCE_DIR. `prove()` first, then `find(SOURCE_DIR)`:
    every finding printed, then `failed(count)` as the exit message, or `passed`."""
    if len(sys.argv) != 2:
        sys.exit(usage)
    prove()
    found = find(sys.argv[1])
    for line in found:
        print(line)
    if found:
        sys.exit(failed(len(found)))
    print(passed)
