#!/usr/bin/python3
"""Loopback FTP server for the tests and benchmarks, started by tests/support/FtpTestServer.

Binds the given address on a port the system chooses and prints that port on stdout.
It exits when its stdin is closed, so it never outlives the test that started it.

--mode ftp     a pyftpdlib server: one user whose login folder (--login) is not the root of
               what it can see, every command logged, data stored exactly as it came over the
               wire (no ASCII line-end conversion), and STOR of a name starting with "stall"
               answered with 150 and then neither read nor answered. STOR of a name holding
               "hold" stores the first piece of data it receives, then reads no more until the
               file --release-file appears (and takes that file away, so it releases one upload).
               --max-per-address N   refuses a further login from one address ("421 Too many
                                     connections ...") while N are open
               --drop-after-job      answers the first command after a completed upload or
                                     deletion with "421 Timeout." and closes the connection;
                                     SIZE, TYPE, RNFR and RNTO still finish the upload
               --login-delay S       waits S seconds before answering a password
               --reply-delay MS      waits MS milliseconds before every reply
               --refuse-rename onto-existing|every|from
                                     answers RNTO onto an existing file (as some servers do),
                                     every RNTO, or every RNFR, with 550
               --refuse-file PATH    while PATH exists, refuses the commands whose verbs it lists
                                     (blank-separated): USER with "421" and a closed connection,
                                     as a server that is down; any other with "450"
               --abort-store NAME    the first STOR of NAME (repeatable) takes all the data and
                                     then answers "426" instead of "226"
               --truncate-store NAME the first STOR of NAME (repeatable) keeps only half of the
                                     data and answers "226" all the same
               --refuse-store NAME   every STOR of NAME (repeatable) is refused with "553"
               --disk-full NAME      every STOR of NAME (repeatable) is refused with "452", as
                                     by a server whose disk is full
               --refuse-enter NAME   every CWD into a folder NAME (repeatable) is refused with
                                     "550", as for a folder the user has no right to enter
               --refuse-dot-names    STOR, RNTO and MKD of a name starting with "." get 550, as
                                     pure-ftpd -x answers
               --without-size        SIZE is neither offered in FEAT nor understood
               --echo-password       a failed login's 530 reply repeats the password it was given
               --text-with-lf        stores ASCII-mode data with LF line ends, as Unix servers do
--mode silent  accepts connections and never says a word; logs "(connection)" for each.
--mode proxy   an HTTP proxy that only tunnels (CONNECT), logging each request line.
"""

import argparse
import logging
import os
import socket
import sys
import threading
import time

STALL_PREFIX = "stall"
HOLD_MARKER = "hold"
# What a client sends right after a store to finish the upload, before the next job begins.
FINISHING_COMMANDS = ("SIZE", "TYPE", "RNFR", "RNTO")
# How often a held upload looks for its release file.
RELEASE_POLL_SECONDS = 0.02


def exit_when_stdin_closes():
    def watch():
        while os.read(0, 4096):
            pass
        os._exit(0)

    threading.Thread(target=watch, daemon=True).start()


def announce(port):
    sys.stdout.write("%d\n" % port)
    sys.stdout.flush()


def listen(host):
    listener = socket.socket(socket.AF_INET6 if ":" in host else socket.AF_INET, socket.SOCK_STREAM)
    listener.bind((host, 0))
    listener.listen(16)
    announce(listener.getsockname()[1])
    return listener


def run_silent(host, log_path):
    log = open(log_path, "a", encoding="utf-8", buffering=1)
    listener = listen(host)
    held = []
    while True:
        connection, _ = listener.accept()
        log.write("(connection)\n")
        held.append(connection)


def run_proxy(host, log_path):
    log = open(log_path, "a", encoding="utf-8", buffering=1)
    listener = listen(host)
    while True:
        client, _ = listener.accept()
        threading.Thread(target=tunnel, args=(client, log), daemon=True).start()


def pump(source, sink):
    try:
        while True:
            data = source.recv(65536)
            if not data:
                break
            sink.sendall(data)
        sink.shutdown(socket.SHUT_WR)
    except OSError:
        pass


def tunnel(client, log):
    request = b""
    while b"\r\n\r\n" not in request:
        data = client.recv(4096)
        if not data:
            client.close()
            return
        request += data
    first_line = request.split(b"\r\n", 1)[0].decode("latin-1")
    log.write(escape_for_log(first_line) + "\n")
    method, target = (first_line.split(" ") + ["", ""])[:2]
    if method != "CONNECT":
        client.sendall(b"HTTP/1.1 405 Method Not Allowed\r\nContent-Length: 0\r\n\r\n")
        client.close()
        return
    target_host, target_port = target.rsplit(":", 1)
    try:
        upstream = socket.create_connection((target_host.strip("[]"), int(target_port)))
    except OSError:
        client.sendall(b"HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n")
        client.close()
        return
    client.sendall(b"HTTP/1.1 200 Connection established\r\n\r\n")
    threading.Thread(target=pump, args=(upstream, client), daemon=True).start()
    pump(client, upstream)


def refused_verbs(path):
    try:
        with open(path, encoding="utf-8") as listing:
            return listing.read().split()
    except (FileNotFoundError, TypeError):
        return []


def escape_for_log(line):
    return (line.replace("\\", "\\\\").replace("\r", "\\r").replace("\n", "\\n")
            .replace("\0", "\\0"))


def run_ftp(args):
    from pyftpdlib.authorizers import DummyAuthorizer
    from pyftpdlib.handlers import DTPHandler, FTPHandler
    from pyftpdlib.servers import FTPServer

    command_log = open(args.log, "a", encoding="utf-8", buffering=1)

    class WireDTPHandler(DTPHandler):
        # Tests check the line ends the client put on the wire, so keep them.
        def _posix_ascii_data_wrapper(self, chunk):
            if args.text_with_lf:
                return super()._posix_ascii_data_wrapper(chunk)
            return chunk

        held = False

        def handle_read(self):
            super().handle_read()
            if (self.cmd_channel.holding and not self.held and self.tot_bytes_received > 0
                    and not self.transfer_finished and not self._closed):
                # What came so far is on disk, where a listing sees it; the rest waits unread.
                self.held = True
                self.file_obj.flush()
                self.del_channel()
                self.wait_for_release()

        handle_read_event = handle_read  # as the base class binds it

        def wait_for_release(self):
            try:
                os.remove(args.release_file)
            except (FileNotFoundError, TypeError):
                self.call_later(RELEASE_POLL_SECONDS, self.wait_for_release)
                return
            self.cmd_channel.holding = False
            self.add_channel()

        def handle_close(self):
            fault = self.cmd_channel.store_fault
            if self.receive and not self._closed and fault == "abort":
                # All the data came, and still the store ends as failed.
                self._resp = ("426 Connection closed; transfer aborted.", logging.debug)
                self.close()
                return
            if self.receive and not self._closed and fault == "truncate":
                self.file_obj.flush()
                self.file_obj.truncate(self.tot_bytes_received // 2)
            super().handle_close()

        def readable(self):
            if self.cmd_channel.stalling:
                # Stop watching the socket but keep it open: the client's data stays unread.
                self.del_channel()
                return False
            return super().readable()

    class TestFTPHandler(FTPHandler):
        dtp_handler = WireDTPHandler
        auth_failed_timeout = 0.05
        stalling = False
        holding = False
        store_fault = None
        faults_done = set()
        refused_password = None

        def on_login(self, username):
            self.fs.cwd = args.login

        job_done = False

        def pre_process_command(self, line, cmd, arg):
            logged = "PASS ******" if cmd == "PASS" else line
            command_log.write(escape_for_log(logged) + "\n")
            if self.job_done and cmd not in FINISHING_COMMANDS:
                # As a server whose idle timeout ran out just before this command came.
                self.push("421 Timeout.\r\n")
                self.close_when_done()
                return
            if cmd in refused_verbs(args.refuse_file):
                if cmd == "USER":
                    self.push("421 Service not available, closing control connection.\r\n")
                    self.close_when_done()
                else:
                    self.respond("450 Refused for the test.")
                return
            super().pre_process_command(line, cmd, arg)

        def respond(self, resp, logfun=None):
            if self.refused_password is not None and resp.startswith("530 "):
                # As careless servers do: the reply repeats what it was given.
                resp = "530 Login incorrect: user %s, password %s." % (args.user, self.refused_password)
            if args.reply_delay:
                time.sleep(args.reply_delay / 1000.0)
            super().respond(resp)

        def ftp_PASS(self, line):
            if args.login_delay:
                time.sleep(args.login_delay)
            return super().ftp_PASS(line)

        def handle_auth_failed(self, msg, password):
            if args.echo_password:
                self.refused_password = password
            return super().handle_auth_failed(msg, password)

        def once(self, fault, name):
            # Each name fails the first time only, as a passing fault would.
            if (fault, name) in TestFTPHandler.faults_done:
                return False
            TestFTPHandler.faults_done.add((fault, name))
            return True

        def dot_name_refused(self, path):
            if args.refuse_dot_names and os.path.basename(path).startswith("."):
                self.respond("550 Prohibited file name: %s" % os.path.basename(path))
                return True
            return False

        def ftp_CWD(self, path):
            if os.path.basename(path.rstrip("/")) in args.refuse_enter:
                self.respond("550 Permission denied.")
                return None
            return super().ftp_CWD(path)

        def ftp_MKD(self, path):
            if self.dot_name_refused(path):
                return None
            return super().ftp_MKD(path)

        def drop_if_asked(self):
            self.job_done = args.drop_after_job

        def on_file_received(self, file):
            self.drop_if_asked()

        def ftp_DELE(self, path):
            done = super().ftp_DELE(path)
            self.drop_if_asked()
            return done

        def ftp_STOR(self, file, mode="w"):
            if STALL_PREFIX in os.path.basename(file):
                self.stalling = True
                self.respond("150 File status okay. About to open data connection.")
                return None
            name = os.path.basename(file)
            if name in args.refuse_store:
                self.respond("553 Could not create file.")
                return None
            if name in args.disk_full:
                self.respond("452 Insufficient storage space.")
                return None
            if self.dot_name_refused(file):
                return None
            self.store_fault = None
            if name in args.abort_store and self.once("abort", name):
                self.store_fault = "abort"
            elif name in args.truncate_store and self.once("truncate", name):
                self.store_fault = "truncate"
            self.holding = HOLD_MARKER in name
            return super().ftp_STOR(file, mode)

        def ftp_RNFR(self, path):
            if args.refuse_rename == "from":
                self.respond("550 Rename not permitted.")
                return None
            return super().ftp_RNFR(path)

        def ftp_RNTO(self, path):
            if args.refuse_rename == "every" or (
                args.refuse_rename == "onto-existing" and self.fs.lexists(path)
            ):
                self._rnfr = None
                self.respond("550 Rename refused.")
                return None
            if self.dot_name_refused(path):
                self._rnfr = None
                return None
            return super().ftp_RNTO(path)

    if args.without_size:
        TestFTPHandler.proto_cmds = {
            cmd: info for cmd, info in FTPHandler.proto_cmds.items() if cmd != "SIZE"
        }

    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, args.root, perm="elradfmwMT")
    TestFTPHandler.authorizer = authorizer

    # Only problems go to stderr; the command log above is what tests read.
    logging.basicConfig(stream=sys.stderr, level=logging.WARNING)
    server = FTPServer((args.host, 0), TestFTPHandler)
    if args.max_per_address:
        server.max_cons_per_ip = args.max_per_address
    announce(server.socket.getsockname()[1])
    server.serve_forever(handle_exit=False)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--mode", choices=["ftp", "silent", "proxy"], default="ftp")
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--root")
    parser.add_argument("--login", default="/")
    parser.add_argument("--user")
    parser.add_argument("--password")
    parser.add_argument("--log", default=os.devnull)
    parser.add_argument("--max-per-address", type=int, default=0)
    parser.add_argument("--drop-after-job", action="store_true")
    parser.add_argument("--login-delay", type=float, default=0)
    parser.add_argument("--reply-delay", type=float, default=0)
    parser.add_argument("--refuse-rename", choices=["onto-existing", "every", "from"])
    parser.add_argument("--abort-store", action="append", default=[])
    parser.add_argument("--truncate-store", action="append", default=[])
    parser.add_argument("--refuse-store", action="append", default=[])
    parser.add_argument("--disk-full", action="append", default=[])
    parser.add_argument("--refuse-enter", action="append", default=[])
    parser.add_argument("--refuse-dot-names", action="store_true")
    parser.add_argument("--without-size", action="store_true")
    parser.add_argument("--echo-password", action="store_true")
    parser.add_argument("--text-with-lf", action="store_true")
    parser.add_argument("--release-file")
    parser.add_argument("--refuse-file")
    args = parser.parse_args()

    exit_when_stdin_closes()
    if args.mode == "silent":
        run_silent(args.host, args.log)
    elif args.mode == "proxy":
        run_proxy(args.host, args.log)
    else:
        run_ftp(args)


if __name__ == "__main__":
    main()
