# Reads apt's source files (one-line .list and deb822 .sources) and prints the entries of a
# private apt configuration for the Debian release `release`:
#   type=deb-src   a source entry for each of the release's own suites the system lists
#                  (the release, its -updates and its -security: security uploads too)
#   type=deb       a binary entry for the release's backports, from each archive that
#                  serves the release itself
# With `next_release` set (type=deb), the binary entries of that later release instead: its own
# suites, -updates and -security, from the archives that serve the release's (an archive
# serves the releases after its own too).
# Entries keep the archive's signed-by key; each archive and suite is printed once.
function wanted(suite) {
  if (type == "deb" && next_release == "") return suite == release
  return suite == release || suite == release "-updates" || suite == release "-security"
}

function suite_of_entry(suite) {
  if (next_release != "") return next_release substr(suite, length(release) + 1)
  return type == "deb" ? release "-backports" : suite
}

function emit(uris, suites, comps, key,   u, s, nu, ns, i, j, opt, target) {
  nu = split(uris, u, " "); ns = split(suites, s, " ")
  opt = key != "" ? "[signed-by=" key "] " : ""
  for (i = 1; i <= nu; i++) for (j = 1; j <= ns; j++) {
    if (!wanted(s[j])) continue
    target = suite_of_entry(s[j])
    if (!seen[u[i] " " target]++) print type " " opt u[i] " " target " " comps
  }
}

function flush() {
  if (types ~ /(^| )deb( |$)/ && enabled != "no") emit(uris, suites, comps, key)
  types = uris = suites = comps = key = ""; enabled = "yes"
}

function deb822_field(   field) {
  field = tolower($1); sub(/:$/, "", field); $1 = ""; sub(/^ +/, "")
  if (field == "types") types = $0
  else if (field == "uris") uris = $0
  else if (field == "suites") suites = $0
  else if (field == "components") comps = $0
  else if (field == "signed-by") key = $0
  else if (field == "enabled") enabled = tolower($0)
}

function one_line_entry(   line, opts, n, w, c, i, signed) {
  line = $0; signed = ""
  if (match(line, /\[[^]]*\]/)) {
    opts = substr(line, RSTART + 1, RLENGTH - 2)
    line = substr(line, 1, RSTART - 1) substr(line, RSTART + RLENGTH)
    if (match(opts, /signed-by=[^ ]+/)) signed = substr(opts, RSTART + 10, RLENGTH - 10)
  }
  n = split(line, w, /[ \t]+/); c = ""
  for (i = 4; i <= n; i++) c = c (c == "" ? "" : " ") w[i]
  emit(w[2], w[3], c, signed)
}

FNR == 1 { flush() }
FILENAME ~ /\.sources$/ {
  if ($0 ~ /^[ \t]*$/) flush()
  else if ($0 !~ /^#/) deb822_field()
  next
}
/^deb[ \t]/ { one_line_entry() }
END { flush() }
