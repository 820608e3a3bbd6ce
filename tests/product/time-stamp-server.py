"""A throw-away time-stamp server on 127.0.0.1 for the signed package check.

Usage: time-stamp-server.py <folder> <requests file>

<folder> holds tsa.pem and tsakey.pem (the server's certificate, for time
stamping, and its key without a password) and tsa.cnf (the openssl ts
settings). The server answers both kinds of request that Authenticode
signing sends: an RFC 3161 query (Content-Type application/timestamp-query)
with openssl ts -reply, and an Authenticode one (a base64 request whose last
value is the signature to stamp) with that signature signed by openssl cms,
in base64. It appends each request's Content-Type to <requests file>, prints
the port it listens on and serves until it is killed.
"""
import base64
import http.server
import os
import subprocess
import sys
import tempfile

folder, requests_file = sys.argv[1], sys.argv[2]
RFC3161 = "application/timestamp-query"


def last_value(der):
    """The last primitive value in a DER text: what an Authenticode
    time-stamp request asks to be signed."""
    found, at = b"", 0
    while at < len(der):
        tag, size, at = der[at], der[at + 1], at + 2
        if size & 0x80:
            count = size & 0x7F
            size, at = int.from_bytes(der[at:at + count], "big"), at + count
        if tag & 0x20:
            continue
        found, at = der[at:at + size], at + size
    return found


class Handler(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        body = self.rfile.read(int(self.headers["Content-Length"]))
        kind = self.headers.get("Content-Type", "")
        with open(requests_file, "a") as requests:
            requests.write(kind + "\n")
        signer = ["-signer", os.path.join(folder, "tsa.pem"), "-inkey", os.path.join(folder, "tsakey.pem")]
        with tempfile.TemporaryDirectory() as scratch:
            query = os.path.join(scratch, "query")
            if kind == RFC3161:
                with open(query, "wb") as f:
                    f.write(body)
                command = ["openssl", "ts", "-reply", "-config", os.path.join(folder, "tsa.cnf"),
                           "-queryfile", query] + signer
            else:
                with open(query, "wb") as f:
                    f.write(last_value(base64.b64decode(body)))
                command = ["openssl", "cms", "-sign", "-binary", "-nodetach", "-outform", "DER",
                           "-in", query] + signer
            reply = subprocess.run(command, capture_output=True, check=True).stdout
        if kind != RFC3161:
            reply = base64.b64encode(reply)
        self.send_response(200)
        self.send_header("Content-Type",
                         "application/timestamp-reply" if kind == RFC3161 else "application/octet-stream")
        self.send_header("Content-Length", str(len(reply)))
        self.end_headers()
        self.wfile.write(reply)

    def log_message(self, *args):
        pass


server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()
