"""Packs the Windows release zip: the executables, the README (its @VERSION@ filled in) and
LICENSE.txt (Lumora's licence, then the notices of the libraries linked in), both with
Windows line ends, in one folder named like the zip, with the executables' times."""
import argparse
import os
import time
import zipfile


def read_text(path):
    with open(path, encoding="utf-8") as file:
        return file.read()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--version", required=True)
    parser.add_argument("--output", required=True, help="the zip to write, lumora-VERSION-winNN.zip")
    parser.add_argument("--readme", required=True, help="README.txt with @VERSION@ in it")
    parser.add_argument("--licence", required=True, action="append",
                        help="a text of LICENSE.txt; several are joined in their order by a blank line")
    parser.add_argument("executables", nargs="+")
    args = parser.parse_args()

    folder = os.path.basename(args.output).removesuffix(".zip")
    readme = read_text(args.readme).replace("@VERSION@", args.version)
    licence = "\n\n".join(read_text(path).rstrip("\n") for path in args.licence) + "\n"
    stamp = time.localtime(max(os.path.getmtime(path) for path in args.executables))[:6]
    partial = args.output + ".partial"
    with zipfile.ZipFile(partial, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as archive:
        for path in args.executables:
            entry = zipfile.ZipInfo(f"{folder}/{os.path.basename(path)}", stamp)
            entry.compress_type = zipfile.ZIP_DEFLATED
            entry.external_attr = 0o755 << 16
            with open(path, "rb") as executable:
                archive.writestr(entry, executable.read())
        for name, text in (("README.txt", readme), ("LICENSE.txt", licence)):
            entry = zipfile.ZipInfo(f"{folder}/{name}", stamp)
            entry.compress_type = zipfile.ZIP_DEFLATED
            entry.external_attr = 0o644 << 16
            archive.writestr(entry, text.replace("\r\n", "\n").replace("\n", "\r\n").encode("utf-8"))
    os.replace(partial, args.output)  # never a half-written zip under the real name


if __name__ == "__main__":
    main()
