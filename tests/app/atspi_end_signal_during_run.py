#!/usr/bin/env python3
"""The real program receives SIGTERM in the middle of "Extract All Lines": its one file is a FIFO
whose writer has sent a first line and then waits. The program must stop the run, close as its
window's close does and end by itself with status 0, leave no file of its own behind (in the
temporary folder, beside the FIFO, beside the settings file), and keep its settings file a valid
file that still holds what it held. The button is pressed through AT-SPI, so nothing but the
program's own window opens. Run inside a session bus and an X server:

    xvfb-run -a dbus-run-session -- python3 atspi_end_signal_during_run.py PROGRAM
"""
import configparser
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

import pyatspi

from atspi_reads_results import named, program_on_bus, wait_for

# How long the program may take to end after the signal: the run stops at its next yield, which
# comes within milliseconds while it waits on the FIFO.
END_SECONDS = 20


def entries(folder):
    return sorted(os.listdir(folder))


def main():
    work = tempfile.mkdtemp()
    try:
        check(sys.argv[1], work)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def check(program, work):
    home = os.path.join(work, "home")
    config = os.path.join(home, "config", "Tarvolen")
    temp = os.path.join(work, "tmp")
    inputs = os.path.join(work, "inputs")
    for folder in (config, temp, inputs):
        os.makedirs(folder)
    settings = os.path.join(config, "Tarvolen.ini")
    with open(settings, "w", encoding="utf-8") as file:
        file.write("[Strandel]\nText1=kept text\n")
    fifo = os.path.join(inputs, "slow.txt")
    os.mkfifo(fifo)

    # The writer: its open returns once the program opens the FIFO to read it; it then sends one
    # line and keeps the FIFO open, so the run waits for the rest.
    reading = threading.Event()
    finished = threading.Event()

    def writer():
        with open(fifo, "wb", buffering=0) as pipe:
            reading.set()
            pipe.write(b"first line\n")
            finished.wait()

    threading.Thread(target=writer, daemon=True).start()

    # The registry runs before the program starts, so that the program finds it to register with.
    pyatspi.Registry.getDesktop(0)
    environment = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb",
                       HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"), TMPDIR=temp)
    process = subprocess.Popen([program, fifo], env=environment)
    try:
        application = wait_for("the program", lambda: program_on_bus(process.pid))
        extract = wait_for("the Extract All Lines button",
                           lambda: named(application, pyatspi.ROLE_PUSH_BUTTON, "Extract All Lines"))
        files = wait_for("the file list", lambda: named(application, pyatspi.ROLE_TABLE, "File(s)"))
        wait_for("the FIFO in the file list", lambda: True if files.queryTable().nRows == 1 else None)
        extract.queryAction().doAction(0)
        if not reading.wait(40):
            sys.exit("FAIL: the run never opened the FIFO")
        # The first line is in the pipe; the run now waits for the writer to close.
        time.sleep(1)
        if process.poll() is not None:
            sys.exit("FAIL: the program ended before the signal, status %d" % process.returncode)
        process.send_signal(signal.SIGTERM)
        try:
            status = process.wait(END_SECONDS)
        except subprocess.TimeoutExpired:
            sys.exit("FAIL: the program did not end within %d s of SIGTERM" % END_SECONDS)
        if status != 0:
            sys.exit("FAIL: the program ended with status %d, not 0 as its window's close gives" % status)
    finally:
        finished.set()
        if process.poll() is None:
            process.kill()
            process.wait()

    problems = []
    if entries(inputs) != ["slow.txt"]:
        problems.append("beside the FIFO: %r" % entries(inputs))
    left = [name for name in entries(temp) if not name.startswith("runtime-")]
    if left:
        problems.append("in the temporary folder: %r" % left)
    if entries(config) != ["Tarvolen.ini"]:
        problems.append("beside the settings file: %r" % entries(config))
    if not os.path.isfile(settings) or os.path.islink(settings):
        problems.append("the settings file is no longer a regular file")
    else:
        parser = configparser.RawConfigParser(strict=False)
        parser.optionxform = str
        try:
            parser.read(settings, encoding="utf-8")
            if parser.get("Strandel", "Text1", fallback=None) != "kept text":
                problems.append("the settings file lost Text1: %r" % open(settings, encoding="utf-8").read())
        except configparser.Error as error:
            problems.append("the settings file is not valid: %s" % error)
    if problems:
        sys.exit("FAIL: " + "; ".join(problems))
    print("PASS: ended by itself with status 0 after SIGTERM in a run; nothing left behind; settings whole")


main()
