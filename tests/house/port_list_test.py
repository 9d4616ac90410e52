"""What a new system must provide, listed once: every function that a system's own file
of platform/core or platform/display defines (a file named for its system: _posix, _win,
_x11, _web) must be in docs/porting.md's table, and every function of the table must be
defined by some such file, so the list stays the whole truth as the systems change.
Usage: port_list_test.py SOURCE_DIR"""
import pathlib
import re
import sys

import house_check

SYSTEMS = {"posix", "win", "x11", "web"}
ROOMS = ["platform/core", "platform/display"]
LISTED = re.compile(r"^\| `(\w+)` \|", re.MULTILINE)


def code_of(text):
    """The text without comments, string and character literals, and preprocessor lines."""
    text = re.sub(r"//[^\n]*", "", re.sub(r"/\*.*?\*/", " ", text, flags=re.DOTALL))
    text = re.sub(r'"(\\.|[^"\\])*"|\'(\\.|[^\'\\])*\'', '""', text)
    return "\n".join(line for line in text.split("\n") if not line.lstrip().startswith("#"))


def defined_functions(text):
    """The functions a source file defines at namespace scope, outside anonymous
    namespaces: their names."""
    names, stack, statement = [], [], ""
    for c in code_of(text):
        if c == "{":
            head = " ".join(statement.split())
            named = re.search(r"(^|[\s;}])namespace\s+[\w:]+\s*$", head)
            if named:
                stack.append("ns")
            elif re.search(r"(^|[\s;}])namespace\s*$", head):
                stack.append("anonymous")
            else:
                # A constructor's member initialisers are not functions it defines.
                head = re.sub(r"\)\s*:(?!:).*$", ")", head)
                function = re.search(r"(?<![\w:~])(\w+)\s*\([^;{}]*\)\s*(const\s*)?(noexcept\s*)?$", head)
                at_namespace_scope = all(kind == "ns" for kind in stack)
                if function and at_namespace_scope and not re.search(r"\b(class|struct|enum|union)\b", head):
                    names.append(function.group(1))
                stack.append("body")
            statement = ""
        elif c == "}":
            if stack:
                stack.pop()
            statement = ""
        elif c == ";":
            statement = ""
        else:
            statement += c
    return names


def system_files(source_dir):
    for room in ROOMS:
        for path in sorted((source_dir / room).glob("*.cpp")):
            if SYSTEMS & set(path.stem.split("_")):
                yield path


def mismatches(source_dir):
    source_dir = pathlib.Path(source_dir)
    listed = set(LISTED.findall((source_dir / "docs/porting.md").read_text(encoding="utf-8")))
    defined = {}
    for path in system_files(source_dir):
        for name in defined_functions(path.read_text(encoding="utf-8")):
            defined.setdefault(name, path.relative_to(source_dir).as_posix())
    found = [f"{where}: {name} is a system's function that docs/porting.md does not list"
             for name, where in sorted(defined.items()) if name not in listed]
    found += [f"docs/porting.md: {name} is listed, but no system's file defines it"
              for name in sorted(listed - set(defined))]
    return found


def check_the_checker():
    """A tree with a system's function left out of the list, one listed that no system
    defines, and helpers and members (constructors and their initialisers among them) that
    are no port's business must be told apart, or a broken
    checker would pass every tree."""
    files = {
        "docs/porting.md": "| `Listed` | h | when | posix |\n| `Gone` | h | when | posix |\n",
        "platform/core/thing_posix.cpp": "namespace platform {\nnamespace {\nint Helper() { return 1; }\n}\n"
                                         "int Listed() { return Helper(); }\n"
                                         "void Unlisted(int a,\n              int b) {}\n"
                                         "void Klass::Method() {}\n"
                                         "Klass::Klass(int a) : member_(a) {}\nKlass::~Klass() {}\n}\n",
        "platform/core/shared.cpp": "namespace platform {\nvoid Everywhere() {}\n}\n",
    }
    found = house_check.findings_in_tree(files, mismatches)
    if len(found) != 2 or "Unlisted" not in found[0] or "Gone" not in found[1]:
        sys.exit(f"the checker missed what it must catch: {found}")


if __name__ == "__main__":
    house_check.run(__doc__.splitlines()[-1], mismatches, check_the_checker,
                    lambda count: f"{count} difference(s) between the systems' files and docs/porting.md",
                    "docs/porting.md lists every function a system provides")
