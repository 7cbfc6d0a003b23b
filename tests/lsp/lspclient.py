"""A small Language Server Protocol client over the server's pipes, for the tests and the bench."""
import json
import os
import queue
import subprocess
import threading
import time


def uri_of(path):
    from urllib.parse import quote
    return "file://" + quote(os.path.abspath(path))


class Client:
    def __init__(self, binary, args=(), cwd=None):
        self.process = subprocess.Popen([binary, "--lsp", *args], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, cwd=cwd)
        self.messages = queue.Queue()
        self.next_id = 0
        self.notifications = []
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        stream = self.process.stdout
        while True:
            length = None
            while True:
                line = stream.readline()
                if not line:
                    self.messages.put(None)
                    return
                line = line.strip()
                if not line:
                    break
                name, _, value = line.partition(b":")
                if name.lower() == b"content-length":
                    length = int(value)
            body = stream.read(length)
            self.messages.put((time.monotonic(), json.loads(body)))

    def send_raw(self, data):
        self.process.stdin.write(data)
        self.process.stdin.flush()

    def send(self, message):
        body = json.dumps(message).encode()
        self.send_raw(b"Content-Length: %d\r\n\r\n" % len(body) + body)

    def notify(self, method, params):
        self.send({"jsonrpc": "2.0", "method": method, "params": params})

    def request_async(self, method, params):
        self.next_id += 1
        self.send({"jsonrpc": "2.0", "id": self.next_id, "method": method, "params": params})
        return self.next_id

    def receive(self, timeout=10):
        item = self.messages.get(timeout=timeout)
        if item is None:
            raise EOFError("the server closed its output")
        stamp, message = item
        if "id" not in message:
            self.notifications.append((stamp, message))
        return stamp, message

    def response(self, request_id, timeout=10):
        deadline = time.monotonic() + timeout
        while True:
            _, message = self.receive(max(0.01, deadline - time.monotonic()))
            if message.get("id") == request_id and "method" not in message:
                return message

    def request(self, method, params, timeout=10):
        return self.response(self.request_async(method, params), timeout)

    def wait_diagnostics(self, uri, timeout=10, version=None):
        """The next publishDiagnostics for `uri` (of `version` when given), and when it came."""
        deadline = time.monotonic() + timeout
        for index, (stamp, message) in enumerate(self.notifications):
            if self._is_diagnostics(message, uri, version):
                del self.notifications[index]
                return stamp, message["params"]
        while True:
            stamp, message = self.receive(max(0.01, deadline - time.monotonic()))
            if self._is_diagnostics(message, uri, version):
                self.notifications.remove((stamp, message))
                return stamp, message["params"]

    @staticmethod
    def _is_diagnostics(message, uri, version):
        if message.get("method") != "textDocument/publishDiagnostics":
            return False
        params = message["params"]
        return params["uri"] == uri and (version is None or params.get("version") == version)

    def initialize(self, root=None, options=None, encodings=None):
        capabilities = {}
        if encodings is not None:
            capabilities["general"] = {"positionEncodings": encodings}
        params = {"processId": os.getpid(), "capabilities": capabilities,
                  "rootUri": uri_of(root) if root else None}
        if options is not None:
            params["initializationOptions"] = options
        reply = self.request("initialize", params)
        self.notify("initialized", {})
        return reply

    def open(self, path, text=None, version=1):
        if text is None:
            with open(path, encoding="utf-8") as source:
                text = source.read()
        self.notify("textDocument/didOpen", {"textDocument": {
            "uri": uri_of(path), "languageId": "z80asm", "version": version, "text": text}})

    def close(self):
        try:
            reply = self.request("shutdown", None)
            self.notify("exit", None)
            self.process.wait(timeout=10)
            return reply
        finally:
            if self.process.poll() is None:
                self.process.kill()
                self.process.wait()

    def rss_kib(self):
        with open("/proc/%d/status" % self.process.pid) as status:
            for line in status:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
        return 0
