"""Makes the site folder: exactly the files a web server serves for the page, and its
service worker, which keeps all of them for offline use. The worker's version is a digest
of the files' names and bytes, so a new build gives a new worker and browsers take the new
files; the same build gives the same worker byte for byte.

Usage: make_site.py SITE_FOLDER SERVICE_WORKER_TEMPLATE FILE [FILE ...]
The folder is made afresh; the files keep their names inside it, and the worker is
written beside them under the template's name."""
import hashlib
import json
import os
import shutil
import sys


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    site, template, files = sys.argv[1], sys.argv[2], sys.argv[3:]
    names = [os.path.basename(path) for path in files]
    worker = os.path.basename(template)
    if len(set(names + [worker])) != len(names) + 1:
        sys.exit(f"make_site.py: two files of the site share a name: {names + [worker]}")
    for path in files:
        if not os.path.isfile(path):
            sys.exit(f"make_site.py: {path} was not built")
    with open(template, encoding="utf-8") as f:
        source = f.read()
    if source.count("@SITE_VERSION@") != 1 or source.count("@SITE_FILES@") != 1:
        sys.exit(f"make_site.py: {template} needs @SITE_VERSION@ and @SITE_FILES@ once each")

    digest = hashlib.sha256()
    for name, path in sorted(zip(names, files)):
        with open(path, "rb") as f:
            data = f.read()
        digest.update(f"{name}\0{len(data)}\0".encode())
        digest.update(data)
    # A fresh folder: nothing an earlier build left there is served.
    shutil.rmtree(site, ignore_errors=True)
    os.makedirs(site)
    for path in files:
        shutil.copyfile(path, os.path.join(site, os.path.basename(path)))
    source = source.replace("@SITE_VERSION@", digest.hexdigest()[:16])
    source = source.replace("@SITE_FILES@", json.dumps(sorted(names)))
    with open(os.path.join(site, worker), "w", encoding="utf-8") as f:
        f.write(source)


if __name__ == "__main__":
    main()
