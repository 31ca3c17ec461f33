#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The example web interface (examples/webui/), as a device serves it.

    webui_test.py cgi TOOL EXAMPLES SHELL...
    webui_test.py browser TOOL EXAMPLES BUSYBOX CHROMIUM CHROMEDRIVER

cgi: the backend, cgi-bin/config, run as BusyBox httpd runs it, under each
SHELL (BusyBox ash, dash, bash), against requests a page sends and requests
an attacker sends: what it answers, and the file's bytes after each.

browser: the page served by BusyBox httpd (its CGI under BusyBox ash) and
driven in headless Chromium through WebDriver as a user would: the form
built from the schema, a good value saved and confirmed (the file as set
writes it, byte for byte), a value the schema refuses (its message beside
the field, the file untouched), quotes and comment marks stored exactly, a
line feed refused, a value that is not UTF-8 left as it was; a save that
moves the device's address confirmed from the new one, and one whose new
address no page reaches rolled back at its deadline.

Each save awaits confirmation, in a journal folder of the test's own: the
CGI's deadline is an hour where the page must confirm (no test waits for
it) and 0 seconds, a deadline that has come as the change lands, where no
page may; a rollback is awaited by taking its waiter's lock, never by time.

TOOL is the built brelconfig, EXAMPLES the tree's examples/ folder.
"""
import fcntl
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import unittest

ARGS = {}


def tool(*args, stdin=None):
    return subprocess.run([ARGS["tool"], *args], input=stdin, capture_output=True)


def wait_for_waiters(journal):
    """Until no change in the journal has a waiter: each holds its record's
    lock while it waits, and lets it go as it ends (so a change still
    pending is waited for until its deadline: confirm or roll it back
    first, unless its deadline has come)."""
    for name in os.listdir(journal) if os.path.isdir(journal) else []:
        try:
            with open(os.path.join(journal, name), "rb") as record:
                fcntl.flock(record, fcntl.LOCK_EX)
        except FileNotFoundError:
            return wait_for_waiters(journal)  # renamed meanwhile: read again
    return None


class Site:
    """The page and its backend in a folder, as httpd -h serves them, with
    a configuration file and the schema of the examples."""

    def __init__(self, shell=None, conf_bytes=None):
        self.dir = tempfile.mkdtemp(prefix="webui_test.")
        examples = ARGS["examples"]
        self.root = os.path.join(self.dir, "www")
        shutil.copytree(os.path.join(examples, "webui"), self.root)
        self.script = os.path.join(self.root, "cgi-bin", "config")
        if shell is not None:
            # The CGI under the shell given, as its first line names it.
            with open(self.script, "rb") as f:
                text = f.read()
            assert text.startswith(b"#!/bin/sh\n")
            with open(self.script, "wb") as f:
                f.write(b"#!" + shell.encode() + text[len(b"#!/bin/sh"):])
            os.chmod(self.script, 0o755)
        self.conf = os.path.join(self.dir, "device.conf")
        if conf_bytes is None:
            with open(os.path.join(examples, "device.conf"), "rb") as f:
                conf_bytes = f.read()
        with open(self.conf, "wb") as f:
            f.write(conf_bytes)
        self.schema = os.path.join(examples, "device.schema")
        self.journal = os.path.join(self.dir, "journal")
        self.env = {
            "PATH": os.path.dirname(os.path.abspath(ARGS["tool"])) + ":/usr/bin:/bin",
            "BRELCONFIG_WEBUI_CONF": self.conf,
            "BRELCONFIG_WEBUI_SCHEMA": self.schema,
            "BRELCONFIG_WEBUI_CONFIRM_WITHIN": "3600",
            "BRELCONFIG_JOURNAL": self.journal,
            "BRELCONFIG_SYSLOG": os.path.join(self.dir, "no-log"),
        }

    def bytes(self):
        with open(self.conf, "rb") as f:
            return f.read()

    def as_set_writes(self, before, *operands):
        """The bytes that brelconfig set makes of before with the operands."""
        path = os.path.join(self.dir, "expected.conf")
        with open(path, "wb") as f:
            f.write(before)
        done = tool("set", path, *operands)
        assert done.returncode == 0, done.stderr
        with open(path, "rb") as f:
            return f.read()

    def pending(self):
        return tool("pending", "--json", "--journal", self.journal)

    def records(self):
        return sorted(os.listdir(self.journal)) if os.path.isdir(self.journal) else []

    def close(self):
        # What no test confirmed goes back, and its waiter ends.
        tool("rollback", "--journal", self.journal)
        wait_for_waiters(self.journal)
        shutil.rmtree(self.dir)


class BackendTest(unittest.TestCase):
    """cgi-bin/config run directly, as httpd runs it, under each shell."""

    def request(self, site, shell, method, path, query="", body=b"", headers=None):
        env = dict(site.env, REQUEST_METHOD=method, PATH_INFO=path, QUERY_STRING=query,
                   GATEWAY_INTERFACE="CGI/1.1", HTTP_HOST="127.0.0.1:8080")
        if method == "POST":
            env.update(CONTENT_TYPE="application/x-www-form-urlencoded",
                       CONTENT_LENGTH=str(len(body)),
                       HTTP_X_REQUESTED_WITH="brelconfig-webui")
        for name, value in (headers or {}).items():
            if value is None:
                env.pop(name, None)
            else:
                env[name] = value
        done = subprocess.run(shell.split() + [site.script], input=body, env=env,
                              capture_output=True, cwd=os.path.dirname(site.script), timeout=60)
        self.assertEqual(done.returncode, 0, done.stderr)
        head, _, answer = done.stdout.partition(b"\r\n\r\n")
        status = head.split(b"\r\n")[0]
        self.assertTrue(status.startswith(b"Status: "), done.stdout)
        self.assertIn(b"Content-Type: application/json", head)
        return int(status.split()[1]), json.loads(answer)

    def test_answers_the_page_and_refuses_what_it_does_not_expect(self):
        for shell in ARGS["shells"]:
            site = Site()
            try:
                self.each_request(site, shell)
            finally:
                site.close()

    def each_request(self, site, shell):
        original = site.bytes()
        schema = json.loads(tool("schema", "--json", site.schema).stdout)
        expect = [
            # method, path, query, body, headers: status, part of the answer
            ("GET", "/schema", "", b"", None, 200, schema),
            ("GET", "/section", "name=time", b"", None, 200,
             json.loads(tool("export", "--json", site.conf, "time").stdout)),
            ("GET", "/section", "name=", b"", None, 200,
             json.loads(tool("export", "--json", site.conf, "").stdout)),
            ("GET", "/section", "name=vlan9", b"", None, 404, {"error": "no such section"}),
            ("GET", "/section", "name=$(id)", b"", None, 400, {"error": "bad section"}),
            ("GET", "/section", "name=a%20b", b"", None, 400, {"error": "bad section"}),
            ("GET", "/section", "section=time", b"", None, 400, {"error": "bad section"}),
            ("GET", "/save", "section=network", b"", None, 400, {"error": "unknown request"}),
            ("DELETE", "/section", "name=time", b"", None, 400, {"error": "unknown request"}),
            ("POST", "/save", "section=network", b"lan_mtu=1400",
             {"HTTP_X_REQUESTED_WITH": None}, 400, {"error": "not from the page"}),
            ("POST", "/save", "section=network", b"lan_mtu=1400",
             {"HTTP_ORIGIN": "http://evil.example"}, 400, {"error": "not from the page"}),
            ("POST", "/save", "section=network", b"lan_mtu=1400",
             {"CONTENT_TYPE": "text/plain"}, 400, {"error": "not a form"}),
            ("POST", "/save", "section=network", b"lan_mtu=1400",
             {"CONTENT_LENGTH": "99999"}, 400, {"error": "too large"}),
            ("POST", "/save", "section=net work", b"lan_mtu=1400", None, 400, {"error": "bad section"}),
            ("POST", "/save", "section=network", b"lan;mtu=1400", None, 400, {"error": "bad field"}),
            ("POST", "/save", "section=network", b"=1400", None, 400, {"error": "bad field"}),
            ("POST", "/save", "section=network", b"lan_mtu", None, 400, {"error": "bad field"}),
            ("POST", "/save", "section=network", b"lan_mtu=14%00", None, 400, {"error": "bad field"}),
            ("POST", "/save", "section=network", b"lan_mtu=14%zz", None, 400, {"error": "bad field"}),
            ("POST", "/save", "section=network", b"lan_mtu=$(id)", None, 400, {"error": "bad field"}),
            ("POST", "/save", "section=network", b"lan_mtu=1%", None, 400, {"error": "bad field"}),
            ("POST", "/save", "section=network", b"", None, 200, {"changed": False, "sections": []}),
        ]
        for method, path, query, body, headers, status, answer in expect:
            with self.subTest(shell=shell, method=method, path=path, query=query, body=body):
                got = self.request(site, shell, method, path, query, body, headers)
                self.assertEqual(got, (status, answer))
                self.assertEqual(site.bytes(), original)

        # What the schema or the file syntax refuses: its findings, the file untouched.
        for body, key, rule in [(b"lan_mtu=15OO", "lan_mtu", "type"),
                                (b"dns_servers=a%0Ab", "dns_servers", "syntax"),
                                (b"dns_servers=a%0Db", "dns_servers", "syntax"),
                                (b"dns_servers=a%0A", "dns_servers", "syntax"),
                                (b"lan_mtu=1400&mtuu=1400", "mtuu", "unknown-key")]:
            with self.subTest(shell=shell, body=body):
                status, answer = self.request(site, shell, "POST", "/save", "section=network", body)
                self.assertEqual(status, 400)
                self.assertEqual([(f["section"], f["key"], f["rule"]) for f in answer["findings"]],
                                 [("network", key, rule)])
                self.assertEqual(site.bytes(), original)

        # Whatever the value holds is stored as it is, run by nobody.
        planted = os.path.join(site.dir, "planted")
        hostile = ('9.9.9.9 "x" ;# $(touch ' + planted + ') `touch ' + planted + '` \\0101 %41 é')
        encoded = "".join(c if c.isascii() and c.isalnum() else "%%%02X" % b
                          for c in hostile for b in c.encode()).replace("%20", "+")
        status, answer = self.request(site, shell, "POST", "/save", "section=network",
                                      ("dns_servers=" + encoded + "&lan_mtu=1400").encode())
        saved = site.as_set_writes(original, "network", "dns_servers", hostile, "network", "lan_mtu", "1400")
        self.assertEqual((status, answer),
                         (200, {"id": answer.get("id"), "changed": True, "sections": ["network"]}))
        self.assertEqual(site.bytes(), saved)
        self.assertEqual(tool("get", site.conf, "network", "dns_servers").stdout,
                         hostile.encode() + b"\n")
        self.assertFalse(os.path.exists(planted))
        self.confirm_requests(site, shell, answer["id"], saved)

    def confirm_requests(self, site, shell, id, saved):
        """The save awaits confirmation: only its ID as the tool prints it
        reaches the tool, a save meanwhile is refused, a confirm keeps it;
        a save that no one confirms in time is rolled back."""
        self.assertEqual((len(id), id.strip("0123456789abcdef")), (16, ""), id)
        self.assertEqual(json.loads(site.pending().stdout)["changes"][0]["id"], id)
        expect = [
            ("GET", "/confirm", "id=" + id, None, 400, {"error": "unknown request"}),
            ("POST", "/confirm", "id=" + id, {"HTTP_X_REQUESTED_WITH": None}, 400,
             {"error": "not from the page"}),
            ("POST", "/confirm", "id=" + id, {"HTTP_ORIGIN": "http://evil.example"}, 400,
             {"error": "not from the page"}),
            ("POST", "/confirm", "id=" + id.upper(), None, 400, {"error": "bad id"}),
            ("POST", "/confirm", "id=" + id[:15], None, 400, {"error": "bad id"}),
            ("POST", "/confirm", "id=" + id + "0", None, 400, {"error": "bad id"}),
            ("POST", "/confirm", "id=" + id + "&id=" + id, None, 400, {"error": "bad id"}),
            ("POST", "/confirm", "id=--journal=/tmp", None, 400, {"error": "bad id"}),
            ("POST", "/confirm", "id=$(id)" + id[8:], None, 400, {"error": "bad id"}),
            ("POST", "/confirm", "ID=" + id, None, 400, {"error": "bad id"}),
            ("POST", "/confirm", "", None, 400, {"error": "bad id"}),
        ]
        for method, path, query, headers, status, answer in expect:
            with self.subTest(shell=shell, method=method, query=query, headers=headers):
                self.assertEqual(self.request(site, shell, method, path, query, headers=headers),
                                 (status, answer))
                self.assertEqual(json.loads(site.pending().stdout)["changes"][0]["id"], id)
        # Another save to the file waits for the confirm.
        self.assertEqual(self.request(site, shell, "POST", "/save", "section=network", b"lan_mtu=1300"),
                         (409, {"error": "another change awaits confirmation"}))
        for again in range(2):  # a page that asks twice
            self.assertEqual(self.request(site, shell, "POST", "/confirm", "id=" + id),
                             (200, {"confirmed": True}))
        self.assertEqual((site.pending().returncode, site.pending().stdout), (1, b'{"changes":[]}\n'))
        wait_for_waiters(site.journal)
        self.assertEqual(site.bytes(), saved)

        # A deadline that has come as the change lands: rolled back, and a
        # confirm after it is told so.
        status, answer = self.request(site, shell, "POST", "/save", "section=network", b"lan_mtu=1300",
                                      {"BRELCONFIG_WEBUI_CONFIRM_WITHIN": "0"})
        self.assertEqual((status, answer["changed"]), (200, True))
        wait_for_waiters(site.journal)
        self.assertEqual(site.bytes(), saved)
        self.assertEqual(self.request(site, shell, "POST", "/confirm", "id=" + answer["id"]),
                         (410, {"error": "not confirmed in time: rolled back"}))
        # A deadline that is no number of seconds is the server's fault.
        self.assertEqual(self.request(site, shell, "POST", "/save", "section=network", b"lan_mtu=1300",
                                      {"BRELCONFIG_WEBUI_CONFIRM_WITHIN": "9 --journal=/tmp"}),
                         (500, {"error": "server error"}))
        self.assertEqual(site.bytes(), saved)


class BrowserTest(unittest.TestCase):
    """The page in headless Chromium, served by BusyBox httpd on 127.0.0.1
    alone, so that another loopback address is one that no page reaches."""

    # The tests whose saves no page may confirm: a deadline of 0 seconds.
    unconfirmed = {"test_a_save_whose_new_address_no_page_reaches_is_rolled_back"}

    def setUp(self):
        # Imported here: the backend's test runs without a browser.
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service

        conf = open(os.path.join(ARGS["examples"], "device.conf"), "rb").read()
        # A value that is not UTF-8, which the page must leave alone.
        self.latin1 = b"c0rrect horse caf\xe9"
        conf = conf.replace(b'passphrase = "c0rrect;horse#battery"',
                            b"passphrase = " + self.latin1)
        self.site = Site(shell=ARGS["busybox"] + " ash", conf_bytes=conf)
        self.addCleanup(self.site.close)
        if self._testMethodName in self.unconfirmed:
            self.site.env["BRELCONFIG_WEBUI_CONFIRM_WITHIN"] = "0"
        self.server, self.port = self.serve()
        self.addCleanup(self.stop_server)
        self.url = "http://127.0.0.1:%d/" % self.port

        options = webdriver.ChromeOptions()
        options.binary_location = ARGS["chromium"]
        for argument in ["--headless=new", "--disable-gpu", "--disable-dev-shm-usage",
                         "--no-first-run", "--disable-background-networking",
                         "--disable-component-update", "--disable-sync",
                         "--user-data-dir=" + os.path.join(self.site.dir, "profile")]:
            options.add_argument(argument)
        if os.geteuid() == 0:
            options.add_argument("--no-sandbox")  # Chromium's sandbox refuses root
        self.driver = webdriver.Chrome(service=Service(executable_path=ARGS["chromedriver"]),
                                       options=options)
        self.addCleanup(self.driver.quit)

    def serve(self):
        """BusyBox httpd on a free port of the loopback, once it answers."""
        for _ in range(20):
            with socket.socket() as probe:
                probe.bind(("127.0.0.1", 0))
                port = probe.getsockname()[1]
            server = subprocess.Popen(
                [ARGS["busybox"], "httpd", "-f", "-p", "127.0.0.1:%d" % port, "-h", self.site.root],
                env=self.site.env, stderr=subprocess.PIPE)
            deadline = time.monotonic() + 30
            while server.poll() is None and time.monotonic() < deadline:
                try:
                    socket.create_connection(("127.0.0.1", port), timeout=1).close()
                    return server, port
                except OSError:
                    time.sleep(0.05)  # polls for the condition; no result depends on it
            server.kill()
            server.wait()
        self.fail("BusyBox httpd did not start")

    def stop_server(self):
        self.server.terminate()
        self.server.wait()
        self.server.stderr.close()

    def wait(self, condition, what):
        from selenium.webdriver.support.ui import WebDriverWait

        return WebDriverWait(self.driver, 30).until(lambda d: condition(), message=what)

    def field(self, key):
        return self.driver.find_element("id", "field-" + key)

    def text_of(self, element_id):
        return self.driver.find_element("id", element_id).text

    def show(self, section):
        from selenium.webdriver.support.ui import Select

        Select(self.driver.find_element("id", "section")).select_by_value(section)
        self.wait(lambda: self.driver.find_element("tag name", "body").get_attribute("data-section")
                  == section, "the section's form")

    def save(self, status):
        self.driver.find_element("id", "save").click()
        self.wait(lambda: self.text_of("status") == status, "the status " + status)

    def type_into(self, key, text):
        field = self.field(key)
        field.clear()
        field.send_keys(text)

    def test_a_user_saves_sees_refusals_and_the_file_holds_exactly_what_was_meant(self):
        from selenium.webdriver.support.ui import Select

        self.driver.get(self.url)
        self.wait(lambda: self.driver.find_elements("id", "field-lan_mtu"), "the form")
        # Built from the schema: the file's value, the default as placeholder,
        # the type's words as the hint, required marked.
        mtu = self.field("lan_mtu")
        self.assertEqual((mtu.get_attribute("value"), mtu.get_attribute("placeholder")),
                         ("1500", "1500"))
        hint = self.driver.find_element("css selector", "#field-lan_mtu + .hint").text
        self.assertEqual(hint, "an integer in 576..9000")
        self.assertEqual(self.field("hostname").get_attribute("required"), "true")
        self.assertIsNone(mtu.get_attribute("required"))
        self.assertEqual(Select(self.field("dhcp_server")).first_selected_option.text, "yes")
        self.show("wireless")
        channel = Select(self.field("channel"))
        self.assertEqual([o.text for o in channel.options],
                         ["(default: auto)", "auto", "1", "6", "11", "36", "40", "44", "48"])
        self.assertEqual(channel.first_selected_option.text, "36")
        self.assertFalse(self.field("passphrase").is_enabled())

        # A good value: the file as set writes it, confirmed by the page,
        # so that it stays once its waiter has gone.
        before = self.site.bytes()
        self.show("network")
        self.type_into("lan_mtu", "1400")
        self.save("Saved.")
        self.assertEqual(self.site.pending().returncode, 1)
        wait_for_waiters(self.site.journal)
        self.assertEqual([r.rsplit(".", 1)[1] for r in self.site.records()], ["confirmed"])
        after = self.site.as_set_writes(before, "network", "lan_mtu", "1400")
        self.assertEqual(self.site.bytes(), after)

        # A value the schema refuses: its message beside the field.
        self.type_into("lan_mtu", "15OO")
        self.save("Not saved: see the fields marked.")
        self.assertEqual(self.text_of("message-lan_mtu"),
                         'key "lan_mtu" in section "network": "15OO" is not an integer in 576..9000')
        self.assertEqual(self.site.bytes(), after)

        # Quotes, comment marks and what a shell would expand: stored exactly.
        text = '9.9.9.9 "x" ;#battery $(id) \\'
        self.type_into("lan_mtu", "1500")
        self.type_into("dns_servers", text)
        self.save("Saved.")
        after = self.site.as_set_writes(after, "network", "lan_mtu", "1500", "network",
                                        "dns_servers", text)
        self.assertEqual(self.site.bytes(), after)
        self.assertEqual(self.text_of("message-lan_mtu"), "")

        # A text field holds no line feed; a request with one from the
        # page's own origin is refused, not split into two entries.
        answer = self.driver.execute_async_script("""
            const done = arguments[arguments.length - 1];
            fetch("cgi-bin/config/save?section=network", {
                method: "POST",
                headers: {"X-Requested-With": "brelconfig-webui"},
                body: new URLSearchParams({dns_servers: "a\\nextra = 1"}),
            }).then(async (r) => done([r.status, await r.json()]));
        """)
        self.assertEqual(answer[0], 400)
        self.assertEqual([(f["key"], f["rule"]) for f in answer[1]["findings"]],
                         [("dns_servers", "syntax")])
        self.assertEqual(self.site.bytes(), after)

        # The value that is not UTF-8 stays as it was when another is saved.
        self.show("wireless")
        self.type_into("ssid", "Office")
        self.save("Saved.")
        after = self.site.as_set_writes(after, "wireless", "ssid", "Office")
        self.assertEqual(self.site.bytes(), after)
        self.assertEqual(tool("get", self.site.conf, "wireless", "passphrase").stdout,
                         self.latin1 + b"\n")


    def move_address(self, to):
        """Loads the page at localhost, saves the LAN address to, and
        returns the bytes that the save makes."""
        self.driver.get("http://localhost:%d/" % self.port)
        self.wait(lambda: self.driver.find_elements("id", "field-lan_address"), "the form")
        before = self.site.bytes()
        self.type_into("lan_address", to)
        self.driver.find_element("id", "save").click()
        return before, self.site.as_set_writes(before, "network", "lan_address", to)

    def test_a_save_that_moves_the_address_is_confirmed_from_the_new_one(self):
        before, moved = self.move_address("127.0.0.1")
        there = "http://127.0.0.1:%d/" % self.port
        self.wait(lambda: self.driver.current_url == there and self.text_of("status") == "Saved.",
                  "the page at the new address, confirmed")
        self.assertEqual(self.field("lan_address").get_attribute("value"), "127.0.0.1")
        # Confirmed: no waiter waits for its hour.
        self.assertEqual(self.site.pending().returncode, 1)
        wait_for_waiters(self.site.journal)
        self.assertEqual([r.rsplit(".", 1)[1] for r in self.site.records()], ["confirmed"])
        self.assertEqual(self.site.bytes(), moved)
        self.assertNotEqual(moved, before)

    def test_a_save_whose_new_address_no_page_reaches_is_rolled_back(self):
        before, _ = self.move_address("127.0.0.2")
        self.wait(lambda: [r for r in self.site.records() if r.endswith(".rolled-back")],
                  "the change rolled back")
        wait_for_waiters(self.site.journal)
        self.assertEqual(self.site.bytes(), before)
        (record,) = self.site.records()
        # The owner, back at the old address with the page's link, is told.
        self.driver.get("http://localhost:%d/#confirm=%s" % (self.port, record.split(".")[0]))
        self.wait(lambda: self.text_of("status").startswith("Not kept: it was not confirmed in time"),
                  "the rollback told")
        self.assertEqual(self.field("lan_address").get_attribute("value"), "192.168.1.1")
        self.assertEqual(self.site.bytes(), before)


def main(argv):
    mode = argv[1] if len(argv) > 1 else ""
    if mode == "cgi" and len(argv) >= 5:
        ARGS.update(tool=argv[2], examples=argv[3], shells=argv[4:])
        tests = BackendTest
    elif mode == "browser" and len(argv) == 7:
        ARGS.update(tool=argv[2], examples=argv[3], busybox=argv[4], chromium=argv[5],
                    chromedriver=argv[6])
        tests = BrowserTest
    else:
        print(__doc__, file=sys.stderr)
        return 2
    suite = unittest.defaultTestLoader.loadTestsFromTestCase(tests)
    return 0 if unittest.TextTestRunner(verbosity=2).run(suite).wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
