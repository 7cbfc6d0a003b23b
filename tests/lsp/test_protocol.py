"""The editor server driven through its pipes: each request, the error replies, the coalescing of
edits and the memory over many edits."""
import argparse
import json
import os
import shutil
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from lspclient import Client, uri_of  # noqa: E402

BINARY = None
PROJECT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "project")


def position(line, character):
    return {"line": line, "character": character}


def utf16_length(text):
    return len(text.encode("utf-16-le")) // 2


class ServerTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="z80lsp")
        for name in os.listdir(PROJECT):
            shutil.copy(os.path.join(PROJECT, name), self.folder)
        self.client = None

    def tearDown(self):
        if self.client is not None and self.client.process.poll() is None:
            self.client.process.kill()
            self.client.process.wait()
        shutil.rmtree(self.folder)

    def path(self, name):
        return os.path.join(self.folder, name)

    def uri(self, name):
        return uri_of(self.path(name))

    def start(self, options=None, encodings=None):
        self.client = Client(BINARY, cwd=self.folder)
        reply = self.client.initialize(self.folder, options, encodings)
        return reply["result"]

    def at(self, method, name, line, character, **extra):
        params = {"textDocument": {"uri": self.uri(name)}, "position": position(line, character)}
        params.update(extra)
        return self.client.request(method, params)

    def change(self, name, version, text):
        self.client.notify("textDocument/didChange", {
            "textDocument": {"uri": self.uri(name), "version": version},
            "contentChanges": [{"text": text}]})

    def read(self, name):
        with open(self.path(name), encoding="utf-8") as source:
            return source.read()


class Diagnostics(ServerTest):
    def test_error_in_library_macro_with_its_note_chain_then_cleared(self):
        self.start()
        self.client.open(self.path("main.asm"))
        _, published = self.client.wait_diagnostics(self.uri("main.asm"))
        self.assertEqual(published["version"], 1)
        [error] = published["diagnostics"]
        self.assertEqual(error["code"], 21)
        self.assertEqual(error["severity"], 1)
        self.assertIn("'Q'", error["message"])
        self.assertEqual(error["range"]["start"]["line"], 8)  # the BADMAC call
        related = {(item["location"]["uri"], item["location"]["range"]["start"]["line"])
                   for item in error["relatedInformation"]}
        self.assertIn((self.uri("MACROS.LIB"), 8), related)  # the body line that failed
        self.assertIn((self.uri("main.asm"), 8), related)  # the call

        fixed = self.read("main.asm").replace("BADMAC  3", "NOP")
        self.change("main.asm", 2, fixed)
        _, published = self.client.wait_diagnostics(self.uri("main.asm"), version=2)
        self.assertEqual(published["diagnostics"], [])
        self.client.close()

    def test_included_file_edit_reassembles_the_program_and_reports_to_its_uri(self):
        self.start()
        self.client.open(self.path("main.asm"))
        self.client.wait_diagnostics(self.uri("main.asm"))
        self.client.open(self.path("defs.inc"))
        # The include fragment alone is no program: it is read by main.asm.
        broken = self.read("defs.inc").replace("COUNT   EQU     10", "COUNT   EQU     10+")
        self.change("defs.inc", 2, broken)
        _, published = self.client.wait_diagnostics(self.uri("defs.inc"), version=2)
        [error] = published["diagnostics"]
        self.assertEqual(error["range"]["start"]["line"], 2)
        # Fixed again: the include's diagnostics are cleared.
        self.change("defs.inc", 3, self.read("defs.inc"))
        _, published = self.client.wait_diagnostics(self.uri("defs.inc"), version=3)
        self.assertEqual(published["diagnostics"], [])
        self.client.close()

    def test_open_buffer_of_a_library_takes_the_place_of_the_file(self):
        self.start()
        self.client.open(self.path("main.asm"))
        self.client.wait_diagnostics(self.uri("main.asm"))
        # The library's buffer fixes the macro; the file on disk still holds the error.
        library = self.read("MACROS.LIB").replace("(IX+&N),Q", "(IX+&N),A")
        self.client.open(self.path("MACROS.LIB"), library)
        _, published = self.client.wait_diagnostics(self.uri("main.asm"))
        self.assertEqual(published["diagnostics"], [])
        self.assertIn("(IX+&N),Q", self.read("MACROS.LIB"))
        self.assertEqual(sorted(os.listdir(self.folder)),
                         ["MACROS.LIB", "defs.inc", "main.asm"])  # nothing written
        self.client.close()

    def test_columns_in_the_negotiated_encoding(self):
        # A string of characters outside ASCII (one outside the BMP) before the undefined name.
        before = "        DB      'é😀',"
        line = before + "UNDEF    ; ünïcode 😀"
        text = "        ORG 100H\n" + line + "\n        END\n"
        for encodings, expected in ((None, utf16_length(before)),
                                    (["utf-8", "utf-16"], len(before.encode())),
                                    (["utf-32"], len(before))):
            with self.subTest(encodings=encodings):
                capabilities = self.start(encodings=encodings)["capabilities"]
                self.assertEqual(capabilities["positionEncoding"],
                                 (encodings or ["utf-16"])[0])
                self.client.open(self.path("wide.asm"), text)
                _, published = self.client.wait_diagnostics(self.uri("wide.asm"))
                [error] = published["diagnostics"]
                self.assertEqual(error["range"]["start"], position(1, expected))
                self.assertEqual(error["range"]["end"], position(1, expected + len("UNDEF")))
                self.client.close()

    def test_position_after_wide_characters_finds_the_name(self):
        text = ("        ORG 100H\nHERE:   NOP\n        DB      '😀é',HERE\n        END\n")
        self.start()
        self.client.open(self.path("wide.asm"), text)
        self.client.wait_diagnostics(self.uri("wide.asm"))
        column = utf16_length("        DB      '😀é',")
        reply = self.at("textDocument/definition", "wide.asm", 2, column + 1)
        self.assertEqual(reply["result"]["range"]["start"], position(1, 0))
        self.client.close()


class Navigation(ServerTest):
    def setUp(self):
        super().setUp()
        self.start()
        self.client.open(self.path("main.asm"))
        self.client.wait_diagnostics(self.uri("main.asm"))

    def tearDown(self):
        self.client.close()
        super().tearDown()

    def test_definition(self):
        lib = self.read("MACROS.LIB").splitlines()
        cases = [
            # (file, line, character) -> (file, line, character) of the definition
            (("main.asm", 7, 20), ("main.asm", 6, 0)),     # a label
            (("main.asm", 4, 20), ("defs.inc", 2, 0)),     # an EQU in an included file
            (("main.asm", 3, 17), ("defs.inc", 1, 0)),     # ORG START
            (("main.asm", 5, 10), ("MACROS.LIB", 1, 0)),   # a macro of the library
            (("MACROS.LIB", 7, 17), ("MACROS.LIB", 6, lib[6].index("SKIP"))),  # a LOCAL name
            (("main.asm", 1, 18), ("MACROS.LIB", 0, 0)),   # the file of MACLIB
            (("main.asm", 2, 20), ("defs.inc", 0, 0)),     # the file of INCLUDE
        ]
        for (name, line, character), (target, target_line, target_character) in cases:
            with self.subTest(name=name, line=line):
                result = self.at("textDocument/definition", name, line, character)["result"]
                self.assertEqual(result["uri"], self.uri(target))
                self.assertEqual(result["range"]["start"], position(target_line, target_character))
        self.assertIsNone(self.at("textDocument/definition", "main.asm", 0, 3)["result"])

    def test_references(self):
        result = self.at("textDocument/references", "main.asm", 6, 1,
                         context={"includeDeclaration": True})["result"]
        self.assertEqual(sorted((item["uri"], item["range"]["start"]["line"]) for item in result),
                         [(self.uri("main.asm"), 6), (self.uri("main.asm"), 7)])
        result = self.at("textDocument/references", "defs.inc", 2, 2,
                         context={"includeDeclaration": False})["result"]
        self.assertEqual([(item["uri"], item["range"]["start"]) for item in result],
                         [(self.uri("main.asm"), position(4, 18))])

    def test_hover(self):
        value = self.at("textDocument/hover", "main.asm", 4, 21)["result"]["contents"]["value"]
        self.assertIn("COUNT", value)
        self.assertIn("000AH", value)
        self.assertIn("(10)", value)
        self.assertIn("defs.inc:3", value)
        line = self.at("textDocument/hover", "main.asm", 6, 9)["result"]["contents"]["value"]
        self.assertIn("0105H", line)   # DEC A after LD A,n (2) and LD HL,nn (3) at 0100H
        self.assertIn("3D", line)
        self.assertIn("T-states 4", line)
        jump = self.at("textDocument/hover", "main.asm", 7, 9)["result"]["contents"]["value"]
        self.assertIn("T-states 12/7", jump)  # JR NZ: taken, not taken
        macro = self.at("textDocument/hover", "main.asm", 5, 9)["result"]["contents"]["value"]
        self.assertIn("LOADHL MACRO ADDR", macro)
        self.assertIn("Loads HL with an address.", macro)

    def test_document_symbols_in_source_order(self):
        reply = self.client.request("textDocument/documentSymbol",
                                    {"textDocument": {"uri": self.uri("main.asm")}})
        self.assertEqual([item["name"] for item in reply["result"]], ["BEGIN", "LOOP", "TABLE"])
        reply = self.client.request("textDocument/documentSymbol",
                                    {"textDocument": {"uri": self.uri("MACROS.LIB")}})
        self.assertEqual([item["name"] for item in reply["result"]], ["LOADHL", "BADMAC"])

    def test_completion_filtered_by_prefix(self):
        def labels(text):
            lines = self.read("main.asm").splitlines()
            lines[9] = text
            self.change("main.asm", 9, "\n".join(lines) + "\n")
            items = self.at("textDocument/completion", "main.asm", 9, len(text))["result"]
            return {item["label"] for item in items["items"]}
        found = labels("        JP LO")
        self.assertIn("LOOP", found)
        self.assertIn("LOADHL", found)
        self.assertNotIn("BEGIN", found)
        self.assertEqual(labels("        dj"), {"djnz"})
        self.assertTrue({"END", "ENDM", "ENDIF"} <= labels("        EN"))
        self.assertNotIn("??0001", labels("        JP ?"))  # a LOCAL name's label of a call


class Settings(ServerTest):
    def write(self, name, text):
        os.makedirs(os.path.dirname(self.path(name)), exist_ok=True)
        with open(self.path(name), "w", encoding="utf-8") as file:
            file.write(text)

    def test_include_folders_and_defines_from_options_and_from_the_file(self):
        self.write("inc/extra.inc", "EXTRA   EQU     5\n")
        source = ("        INCLUDE extra.inc\n        IF DEBUG\n        DB EXTRA\n"
                  "        ENDIF\n        END\n")
        settings = {"includeFolders": ["inc"], "defines": {"DEBUG": "1"}}
        for how in ("options", "file"):
            with self.subTest(how=how):
                if how == "file":
                    self.write(".z80masm.json", json.dumps(settings))
                    self.start()
                else:
                    self.start(options=settings)
                self.client.open(self.path("prog.asm"), source)
                _, published = self.client.wait_diagnostics(self.uri("prog.asm"))
                self.assertEqual(published["diagnostics"], [])
                hover = self.at("textDocument/hover", "prog.asm", 2, 9)["result"]
                self.assertIn("0000H", hover["contents"]["value"])
                self.client.close()
        # Without the settings the include is not found.
        os.remove(self.path(".z80masm.json"))
        self.start()
        self.client.open(self.path("prog.asm"), source)
        _, published = self.client.wait_diagnostics(self.uri("prog.asm"))
        self.assertNotEqual(published["diagnostics"], [])
        self.client.close()

    def test_the_processor_setting_checks_forms_and_times_them(self):
        source = "        ORG 100H\nL:      CP L\n        DJNZ L\n        END\n"
        self.start(options={"cpu": "8080"})
        self.client.open(self.path("prog.asm"), source)
        _, published = self.client.wait_diagnostics(self.uri("prog.asm"))
        [error] = published["diagnostics"]
        self.assertEqual(error["code"], 35)
        self.assertIn("DJNZ requires --cpu z80", error["message"])
        # CP is the 8080's call on plus, timed as the 8080 takes it.
        hover = self.at("textDocument/hover", "prog.asm", 1, 9)["result"]["contents"]["value"]
        self.assertIn("F4 00 01", hover)
        self.assertIn("T-states 17/11", hover)
        self.client.close()

    def test_main_sources_named_by_the_settings(self):
        self.start(options={"main": ["main.asm"]})
        # Only the library is open: its program is main.asm, read from the disk.
        self.client.open(self.path("MACROS.LIB"))
        _, published = self.client.wait_diagnostics(self.uri("main.asm"))
        self.assertEqual(published["diagnostics"][0]["code"], 21)
        reply = self.at("textDocument/definition", "MACROS.LIB", 7, 17)
        self.assertEqual(reply["result"]["range"]["start"]["line"], 6)
        self.client.close()

    def test_wrong_settings_are_shown_and_left_out(self):
        self.client = Client(BINARY, cwd=self.folder)
        self.client.initialize(self.folder, {"defines": ["1BAD=2"], "includeFolders": 5})
        messages = [message for _, message in self.client.notifications
                    if message.get("method") == "window/showMessage"]
        self.assertTrue(messages)
        self.client.close()


class Robustness(ServerTest):
    def test_error_replies_and_the_server_goes_on(self):
        self.start()
        self.client.open(self.path("main.asm"))
        self.client.wait_diagnostics(self.uri("main.asm"))
        cases = [
            (b"{not json", -32700),
            (b"[1,2]", -32600),
            (b'{"jsonrpc":"2.0","id":{"x":1},"method":"shutdown"}', -32600),
        ]
        for raw, code in cases:
            with self.subTest(raw=raw):
                self.client.send_raw(b"Content-Length: %d\r\n\r\n" % len(raw) + raw)
                _, reply = self.client.receive()
                self.assertEqual(reply["error"]["code"], code)
        self.client.send_raw(b"Content-Type: x\r\n\r\n")
        _, reply = self.client.receive()
        self.assertEqual(reply["error"]["code"], -32700)
        reply = self.client.request("textDocument/formatting", {})
        self.assertEqual(reply["error"]["code"], -32601)
        for line, character in ((500, 0), (0, 500), (-1, 0)):
            with self.subTest(line=line, character=character):
                reply = self.at("textDocument/hover", "main.asm", line, character)
                self.assertEqual(reply["error"]["code"], -32602)
        reply = self.client.request("textDocument/definition", {"textDocument": 3})
        self.assertEqual(reply["error"]["code"], -32602)
        reply = self.client.request("textDocument/hover", {
            "textDocument": {"uri": "http://example.com/x.asm"}, "position": position(0, 0)})
        self.assertEqual(reply["error"]["code"], -32602)
        # A change past the end of the text is clamped, a change to a closed file ignored.
        self.client.notify("textDocument/didChange", {
            "textDocument": {"uri": self.uri("main.asm"), "version": 7},
            "contentChanges": [{"range": {"start": position(99, 99), "end": position(99, 99)},
                                "text": "; tail\n"}]})
        self.client.notify("textDocument/didChange", {"textDocument": {"uri": "file:///nope.asm"},
                                                      "contentChanges": []})
        _, published = self.client.wait_diagnostics(self.uri("main.asm"), version=7)
        self.assertEqual(len(published["diagnostics"]), 1)
        # Still answering.
        self.assertIsNone(self.client.close()["result"])
        self.assertEqual(self.client.process.returncode, 0)

    def test_request_before_initialize_and_exit_without_shutdown(self):
        self.client = Client(BINARY, cwd=self.folder)
        reply = self.client.request("textDocument/hover", {})
        self.assertEqual(reply["error"]["code"], -32002)
        self.client.notify("exit", None)
        self.assertEqual(self.client.process.wait(timeout=10), 1)


class Coalescing(ServerTest):
    def test_a_burst_of_changes_is_assembled_once_at_its_newest_text(self):
        self.start()
        base = self.read("main.asm")
        self.client.open(self.path("main.asm"), base)
        self.client.wait_diagnostics(self.uri("main.asm"))
        burst = b""
        count = 60
        for version in range(2, count + 2):
            text = base.replace("BADMAC  3", "DW UNDEF%d" % version)
            body = json.dumps({"jsonrpc": "2.0", "method": "textDocument/didChange", "params": {
                "textDocument": {"uri": self.uri("main.asm"), "version": version},
                "contentChanges": [{"text": text}]}}).encode()
            burst += b"Content-Length: %d\r\n\r\n" % len(body) + body
        self.client.send_raw(burst)
        _, published = self.client.wait_diagnostics(self.uri("main.asm"), version=count + 1)
        self.assertIn("UNDEF%d" % (count + 1), published["diagnostics"][0]["message"])
        # Every publication between came from fewer assemblies than changes.
        self.client.request("shutdown", None)
        earlier = [message for _, message in self.client.notifications
                   if message.get("method") == "textDocument/publishDiagnostics"]
        self.assertLess(len(earlier), count // 4)
        self.client.notify("exit", None)

    def test_incremental_changes_are_applied_in_order(self):
        self.start()
        self.client.open(self.path("x.asm"), "        NOP\n        END\n")
        self.client.wait_diagnostics(self.uri("x.asm"))
        # Insert "LD A," then an undefined name, in two edits of one message.
        self.client.notify("textDocument/didChange", {
            "textDocument": {"uri": self.uri("x.asm"), "version": 2},
            "contentChanges": [
                {"range": {"start": position(0, 8), "end": position(0, 11)}, "text": "LD A,"},
                {"range": {"start": position(0, 13), "end": position(0, 13)}, "text": "NOWHERE"},
            ]})
        _, published = self.client.wait_diagnostics(self.uri("x.asm"), version=2)
        self.assertIn("NOWHERE", published["diagnostics"][0]["message"])
        self.client.close()


class Memory(ServerTest):
    # AddressSanitizer keeps freed blocks in quarantine: the resident size of such a build grows
    # by design, so only the plain build measures it.
    @unittest.skipIf(os.environ.get("Z80MASM_SANITIZED"), "sanitizer build: freed memory is held")
    def test_resident_size_stays_flat_over_many_edits(self):
        lines = ["        ORG 100H"]
        for index in range(298):
            lines.append("L%d:     LD A,%d ; line %d" % (index, index % 256, index))
        lines.append("        END")
        text = "\n".join(lines) + "\n"
        self.start()
        self.client.open(self.path("big.asm"), text)
        self.client.wait_diagnostics(self.uri("big.asm"))
        samples = []
        for version in range(2, 2002):
            edited = text.replace("LD A,7 ;", "LD A,%d ;" % (version % 200), 1)
            self.change("big.asm", version, edited)
            self.client.wait_diagnostics(self.uri("big.asm"), version=version)
            if version % 100 == 0:
                samples.append(self.client.rss_kib())
        # After the first few hundred edits the resident size grows no more.
        settled = samples[3]
        print("resident KiB after 400 edits %d, at the end %d (max %d)"
              % (settled, samples[-1], max(samples)), file=sys.stderr)
        self.assertLess(max(samples[3:]) - settled, 1024)
        self.client.close()


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    arguments, rest = parser.parse_known_args()
    BINARY = os.path.abspath(arguments.binary)
    unittest.main(argv=[sys.argv[0], *rest])
