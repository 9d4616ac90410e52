"""Makes lumora.html, the page in one file that opens from disk: index.html with the
animation's scripts (each with its WebAssembly inside, built with -sSINGLE_FILE) kept
in the page as text, the SIMD one run where the browser supports it, and its icon inside
it. What only a served page has (the manifest, the icon files, the service worker) is
left out.

Usage: single_file.py INDEX_HTML OUTPUT_HTML ICON_PNG NAME=SCRIPT_JS [NAME=SCRIPT_JS ...]
where NAME is the name the page's loader asks for (lumora, lumora-simd)."""
import base64
import re
import sys

LOADER = re.compile(r"// <loader>.*?// </loader>\n", re.S)
SITE_LINKS = re.compile(r"<!-- <site-links>.*?<!-- </site-links> -->\n", re.S)
SERVICE_WORKER = re.compile(r"\n  // <service-worker>.*?// </service-worker>\n", re.S)

INLINE_LOADER = """// <loader> The animation's script from this page itself, in its SIMD build where
  // the browser runs it.
  function lumoraLoad(name) {
    const script = document.createElement('script');
    script.textContent = document.getElementById('script-' + name).textContent;
    document.body.appendChild(script);
  }
  // </loader>
"""

# Text that would end or confuse a script element's raw text.
UNSAFE = re.compile(r"</script|<script|<!--", re.I)


def replace_once(pattern, replacement, page, what):
    if len(pattern.findall(page)) != 1:
        sys.exit(f"single_file.py: the page has no single {what} block")
    return pattern.sub(lambda _: replacement, page)


def main():
    if len(sys.argv) < 5:
        sys.exit(__doc__)
    index, output, icon, scripts = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
    with open(index, encoding="utf-8") as f:
        page = f.read()
    with open(icon, "rb") as f:
        icon_url = "data:image/png;base64," + base64.b64encode(f.read()).decode()
    page = replace_once(LOADER, INLINE_LOADER, page, "<loader>")
    page = replace_once(SITE_LINKS, f'<link rel="icon" href="{icon_url}">\n', page, "<site-links>")
    page = replace_once(SERVICE_WORKER, "", page, "<service-worker>")
    blocks = []
    for item in scripts:
        name, _, path = item.partition("=")
        with open(path, encoding="utf-8") as f:
            code = f.read()
        if UNSAFE.search(code):
            sys.exit(f"single_file.py: {path} holds text that would end its script element")
        blocks.append(f'<script type="text/plain" id="script-{name}">\n{code}\n</script>\n')
    # Before the page's own script, which reads them as it runs.
    if page.count("<body>\n") != 1:
        sys.exit(f"single_file.py: {index} has no single <body>")
    page = page.replace("<body>\n", "<body>\n" + "".join(blocks))
    with open(output, "w", encoding="utf-8") as f:
        f.write(page)


if __name__ == "__main__":
    main()
