"""A private world for one run of the program: its own mount and network namespaces, a test
certificate authority trusted through a bind-mounted CA bundle, made-up host names in a
bind-mounted hosts file, private home and XDG folders, a stand-in browser, and an Xvfb display.

Nothing here touches the machine outside the namespaces: the bind mounts vanish with them."""

import os
import shutil
import subprocess
import sys
import tempfile

INSIDE_FLAG = "CORVEL_E2E_INSIDE_NAMESPACE"
SYSTEM_BUNDLE = "/etc/ssl/certs/ca-certificates.crt"


def enter_namespaces():
    """Re-runs this Python program inside fresh mount and network namespaces, once.

    As root, `unshare -mn` is enough; a desktop user gets a user namespace as well, which
    maps them to root inside so that the bind mounts and the loopback set-up are allowed."""
    if os.environ.get(INSIDE_FLAG) == "1":
        return
    env = dict(os.environ, **{INSIDE_FLAG: "1"})
    flags = ["-mn"] if os.geteuid() == 0 else ["-r", "-mn"]
    cmd = ["unshare", *flags, "--", sys.executable, *sys.argv]
    sys.stdout.flush()
    os.execvpe("unshare", cmd, env)


def run(cmd, **kw):
    return subprocess.run(cmd, check=True, capture_output=True, text=True, **kw)


def bring_up_loopback():
    # GLib's resolver asks getaddrinfo with AI_ADDRCONFIG, which counts 127.0.0.1 alone as no
    # IPv4 at all; a second loopback address makes host names from /etc/hosts resolve.
    run(["ip", "link", "set", "lo", "up"])
    run(["ip", "addr", "add", "127.0.0.2/8", "dev", "lo"])


def make_certificates(folder, hosts):
    """Makes a test CA and one server certificate for all the hosts; returns their paths."""
    ca_key, ca_crt = f"{folder}/ca.key", f"{folder}/ca.crt"
    key, csr, crt = f"{folder}/server.key", f"{folder}/server.csr", f"{folder}/server.crt"
    ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    run(["openssl", "req", "-x509", *ec, "-keyout", ca_key, "-out", ca_crt, "-days", "2",
         "-subj", "/CN=Corvel e2e test CA",
         "-addext", "basicConstraints=critical,CA:TRUE",
         "-addext", "keyUsage=critical,keyCertSign,cRLSign"])
    run(["openssl", "req", *ec, "-keyout", key, "-out", csr, "-subj", f"/CN={hosts[0]}"])
    ext = f"{folder}/server.ext"
    with open(ext, "w") as f:
        f.write("basicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n")
        f.write("subjectAltName=" + ",".join(f"DNS:{h}" for h in hosts) + "\n")
    run(["openssl", "x509", "-req", "-in", csr, "-CA", ca_crt, "-CAkey", ca_key,
         "-CAcreateserial", "-out", crt, "-days", "2", "-extfile", ext])
    return ca_crt, crt, key


def bind_file(source, target):
    run(["mount", "--bind", source, target])


SERVER_ADDRESS = "127.0.0.1"
# A loopback address where nothing listens: connections to it are refused at once.
NOTHING_LISTENS = "127.0.0.3"
# Where a test's foreign hosts live, apart from the program's own servers.
FOREIGN_ADDRESS = "127.0.0.4"


def install_hosts_and_trust(folder, hosts, ca_crt, unreachable=(), foreign=()):
    hosts_file = f"{folder}/hosts"
    with open(hosts_file, "w") as f:
        f.write("127.0.0.1 localhost\n::1 localhost\n")
        for host in hosts:
            address = (NOTHING_LISTENS if host in unreachable else
                       FOREIGN_ADDRESS if host in foreign else SERVER_ADDRESS)
            f.write(f"{address} {host}\n")
    bundle = f"{folder}/ca-bundle.crt"
    with open(bundle, "wb") as out:
        with open(SYSTEM_BUNDLE, "rb") as system:
            out.write(system.read())
        with open(ca_crt, "rb") as test_ca:
            out.write(b"\n" + test_ca.read())
    bind_file(hosts_file, "/etc/hosts")
    bind_file(bundle, SYSTEM_BUNDLE)


STAND_IN_BROWSER = """#!/bin/sh
# Stands in for the user's browser: records what it was asked to open, one call a line.
printf '%s\\n' "$*" >> '{log}'
"""


def make_stand_in_browser(bindir, log):
    os.makedirs(bindir, exist_ok=True)
    path = f"{bindir}/xdg-open"
    with open(path, "w") as f:
        f.write(STAND_IN_BROWSER.format(log=log))
    os.chmod(path, 0o755)
    open(log, "w").close()


def private_dirs(root):
    """Home and XDG folders inside root, so the lock, socket, desktop entry and placement file
    of the program stay in the test. The runtime folder is short: it holds a Unix socket."""
    runtime = tempfile.mkdtemp(prefix="corvel-run-")
    os.chmod(runtime, 0o700)
    dirs = {"HOME": f"{root}/home", "XDG_CONFIG_HOME": f"{root}/home/.config",
            "XDG_DATA_HOME": f"{root}/home/.local/share", "XDG_CACHE_HOME": f"{root}/home/.cache",
            "XDG_STATE_HOME": f"{root}/home/.local/state"}
    for path in dirs.values():
        os.makedirs(path, exist_ok=True)
    dirs["XDG_RUNTIME_DIR"] = runtime
    return dirs


def remove_private_runtime(dirs):
    shutil.rmtree(dirs["XDG_RUNTIME_DIR"], ignore_errors=True)
