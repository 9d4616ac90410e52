#!/usr/bin/env python3
"""Reads CTest's JUnit files (ctest --output-junit) for scripts/test.sh: prints one line
`counts PASSED FAILED SKIPPED` over all of them, then `failed NAME` and `skipped NAME<TAB>WHY`
lines, WHY being the test's own word on it (a "SKIP: ..." line of a script, the message
after GoogleTest's "Skipped"), else CTest's."""
import sys
import xml.etree.ElementTree as ElementTree


def skip_reason(case):
    """The reason a skipped test gave, from its output."""
    lines = [line.strip() for line in (case.findtext("system-out") or "").splitlines()]
    for i, line in enumerate(lines):
        if line.startswith("SKIP:"):
            return line[len("SKIP:"):].strip()
        if line.endswith(": Skipped") and i + 1 < len(lines) and lines[i + 1]:
            return lines[i + 1]
    skipped = case.find("skipped")
    if skipped is not None and skipped.get("message"):
        return skipped.get("message")
    return f"CTest status {case.get('status')}"


def outcome(case):
    """passed, failed or skipped: a test that did not run for a reason of its own (its
    skip status, GoogleTest's skip, DISABLED) is skipped; one CTest could not start failed."""
    status = case.get("status")
    if status == "run" and case.find("failure") is None:
        return "passed"
    if status == "disabled" or (status == "notrun" and case.find("skipped") is not None):
        return "skipped"
    return "failed"


def main(paths):
    counts = {"passed": 0, "failed": 0, "skipped": 0}
    notes = []
    for path in paths:
        for case in ElementTree.parse(path).getroot().iter("testcase"):
            result = outcome(case)
            counts[result] += 1
            if result == "failed":
                notes.append(f"failed {case.get('name')}")
            elif result == "skipped":
                notes.append(f"skipped {case.get('name')}\t{skip_reason(case)}")
    print(f"counts {counts['passed']} {counts['failed']} {counts['skipped']}")
    for note in notes:
        print(note)


if __name__ == "__main__":
    main(sys.argv[1:])
