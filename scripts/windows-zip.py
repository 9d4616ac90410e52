"""Packs the Windows release zip: the executables and the README (its @VERSION@ filled in,
Windows line ends) in one folder named like the zip, with the executables' times."""
import argparse
import os
import time
import zipfile


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--version", required=True)
    parser.add_argument("--output", required=True, help="the zip to write, lumora-VERSION-winNN.zip")
    parser.add_argument("--readme", required=True, help="README.txt with @VERSION@ in it")
    parser.add_argument("executables", nargs="+")
    args = parser.parse_args()

    folder = os.path.basename(args.output).removesuffix(".zip")
    with open(args.readme, encoding="utf-8") as template:
        readme = template.read().replace("@VERSION@", args.version)
    stamp = time.localtime(max(os.path.getmtime(path) for path in args.executables))[:6]
    partial = args.output + ".partial"
    with zipfile.ZipFile(partial, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as archive:
        for path in args.executables:
            entry = zipfile.ZipInfo(f"{folder}/{os.path.basename(path)}", stamp)
            entry.compress_type = zipfile.ZIP_DEFLATED
            entry.external_attr = 0o755 << 16
            with open(path, "rb") as executable:
                archive.writestr(entry, executable.read())
        entry = zipfile.ZipInfo(f"{folder}/README.txt", stamp)
        entry.compress_type = zipfile.ZIP_DEFLATED
        entry.external_attr = 0o644 << 16
        archive.writestr(entry, readme.replace("\r\n", "\n").replace("\n", "\r\n").encode("utf-8"))
    os.replace(partial, args.output)  # never a half-written zip under the real name


if __name__ == "__main__":
    main()
