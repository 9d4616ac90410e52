"""Makes lumora.html, the page in one file that opens from disk: index.html with the
animation's scripts (each with its WebAssembly inside, built with -sSINGLE_FILE) kept
in the page as text, the SIMD one run where the browser supports it.

Usage: single_file.py INDEX_HTML OUTPUT_HTML NAME=SCRIPT_JS [NAME=SCRIPT_JS ...]
where NAME is the name the page's loader asks for (lumora, lumora-simd)."""
import re
import sys

LOADER = re.compile(r"// <loader>.*?// </loader>\n", re.S)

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


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    index, output, scripts = sys.argv[1], sys.argv[2], sys.argv[3:]
    with open(index, encoding="utf-8") as f:
        page = f.read()
    if len(LOADER.findall(page)) != 1:
        sys.exit(f"single_file.py: {index} has no single <loader> block")
    page = LOADER.sub(lambda _: INLINE_LOADER, page)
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
