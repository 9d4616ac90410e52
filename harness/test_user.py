"""The unprivileged user the window tests run programs as when they run as root (sway and
the xscreensaver daemon refuse root): a system user without a home or a login shell, made
once and kept, so that any number of test runs, one after another or at once, share it."""
import os
import pwd
import subprocess

TEST_USER = "lumora-test"
USERADD_EXISTS = 9  # useradd's status when the user was made meanwhile (by another run)


def unprivileged_user():
    """The pwd entry to run as: this user when not root, else TEST_USER (made if missing)."""
    if os.geteuid() != 0:
        return pwd.getpwuid(os.geteuid())
    try:
        return pwd.getpwnam(TEST_USER)
    except KeyError:
        made = subprocess.run(["useradd", "--system", "--no-create-home", "--home-dir", "/nonexistent",
                               "--shell", "/usr/sbin/nologin", TEST_USER], capture_output=True, text=True)
        if made.returncode not in (0, USERADD_EXISTS):
            raise RuntimeError(f"cannot make the user {TEST_USER}: {made.stderr.strip()}") from None
        return pwd.getpwnam(TEST_USER)
