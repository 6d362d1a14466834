#!/usr/bin/env python3
"""Runs a Windows test under Wine beside https servers on loopback, for what the test cannot serve
itself: Wine's TLS provider speaks only as a client, and no TLS library is packaged for mingw.

    https_servers.py TIMEOUT COMMAND...

Makes a certificate authority for this run (and a second one the test must not trust), starts two
https servers on 127.0.0.1 (one whose certificate names 127.0.0.1 and localhost, one whose
certificate names another host), and runs COMMAND with, in its environment:

    NORVPATCH_TEST_HTTPS             https://127.0.0.1:PORT of the first server
    NORVPATCH_TEST_HTTPS_WRONG_NAME  https://127.0.0.1:PORT of the second
    NORVPATCH_TEST_CA                the authority's certificate, as a Windows path (Z:...)
    NORVPATCH_TEST_OTHER_CA          the other authority's certificate, likewise

Both serve /file (BODY below) and /redirect?to=URL (302 to URL). COMMAND is ended after TIMEOUT
seconds; its exit status is this script's.
"""
import http.server
import os
import ssl
import subprocess
import sys
import tempfile
import threading
import urllib.parse

# The test builds the same bytes: 10000 numbered lines.
BODY = b"".join(b"line %05d\n" % i for i in range(10000))


def openssl(*args):
    subprocess.run(["openssl", *args], check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)


# RSA keys, and a serial of its own for each certificate an authority signs: one run under load
# once judged every certificate of its authority untrusted, and the two likeliest causes are an
# ECDSA signature whose numbers came out short (its length varies, an RSA one's does not) and two
# certificates sharing an issuer and serial, which a system may take for the same one.
KEY = ("-newkey", "rsa:2048")


def make_authority(folder, name):
    key, cert = os.path.join(folder, name + "-key.pem"), os.path.join(folder, name + ".pem")
    openssl("req", "-x509", *KEY, "-nodes",
            "-keyout", key, "-out", cert, "-days", "7", "-subj", "/CN=Loopback test " + name,
            "-addext", "basicConstraints=critical,CA:TRUE",
            "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    return cert, key


def make_server(folder, name, names, ca, serial):
    key, csr = os.path.join(folder, name + "-key.pem"), os.path.join(folder, name + ".csr")
    cert, ext = os.path.join(folder, name + ".pem"), os.path.join(folder, name + ".cnf")
    openssl("req", *KEY, "-nodes", "-keyout", key, "-out", csr, "-subj", "/CN=" + name)
    with open(ext, "w") as f:
        f.write("basicConstraints=critical,CA:FALSE\nsubjectAltName=%s\n"
                "extendedKeyUsage=serverAuth\n" % names)
    openssl("x509", "-req", "-in", csr, "-CA", ca[0], "-CAkey", ca[1],
            "-set_serial", str(serial),
            "-out", cert, "-days", "7", "-extfile", ext)
    return cert, key


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        if url.path == "/file":
            self.send_response(200)
            self.send_header("Content-Length", str(len(BODY)))
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(BODY)
        elif url.path == "/redirect":
            self.send_response(302)
            self.send_header("Location", urllib.parse.parse_qs(url.query)["to"][0])
            self.send_header("Content-Length", "0")
            self.send_header("Connection", "close")
            self.end_headers()
        else:
            self.send_error(404)

    def log_message(self, *args):
        pass


def serve(identity):
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(*identity)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def main():
    timeout, command = float(sys.argv[1]), sys.argv[2:]
    with tempfile.TemporaryDirectory(prefix="norvpatch-https-") as folder:
        ca = make_authority(folder, "ca")
        other = make_authority(folder, "other-ca")
        good = serve(make_server(folder, "127.0.0.1", "IP:127.0.0.1,DNS:localhost", ca, 2))
        wrong = serve(make_server(folder, "elsewhere", "DNS:elsewhere.invalid", ca, 3))
        env = dict(os.environ)
        env["NORVPATCH_TEST_HTTPS"] = "https://127.0.0.1:%d" % good.server_address[1]
        env["NORVPATCH_TEST_HTTPS_WRONG_NAME"] = "https://127.0.0.1:%d" % wrong.server_address[1]
        env["NORVPATCH_TEST_CA"] = "Z:" + ca[0]
        env["NORVPATCH_TEST_OTHER_CA"] = "Z:" + other[0]
        try:
            return subprocess.run(command, env=env, timeout=timeout).returncode
        except subprocess.TimeoutExpired:
            print("https_servers.py: %s did not end within %g s" % (command[0], timeout),
                  file=sys.stderr)
            return 1
        finally:
            good.shutdown()
            wrong.shutdown()


if __name__ == "__main__":
    sys.exit(main())
