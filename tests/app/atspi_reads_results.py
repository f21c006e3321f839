#!/usr/bin/env python3
"""Starts the program with one file on the accessibility bus, presses "Extract All Lines" through
AT-SPI as a screen reader's user would, and reads the first result row's text back from the
results table. Run inside a session bus and an X server:

    xvfb-run -a dbus-run-session -- python3 atspi_reads_results.py PROGRAM
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

import pyatspi


def wait_for(what, find, seconds=40):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        found = find()
        if found is not None:
            return found
        time.sleep(0.2)
    sys.exit(f"FAIL: {what} not found on the accessibility bus")


def program_on_bus(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for index in range(desktop.childCount):
        application = desktop.getChildAtIndex(index)
        try:
            if application is not None and application.get_process_id() == pid:
                return application
        except Exception:
            continue
    return None


def named(root, role, name):
    # Walks the controls, but not into the cells of a table.
    if root is None:
        return None
    if root.getRole() == role and root.name == name:
        return root
    if root.getRole() == pyatspi.ROLE_TABLE:
        return None
    for index in range(root.childCount):
        found = named(root.getChildAtIndex(index), role, name)
        if found is not None:
            return found
    return None


def main():
    program = sys.argv[1]
    folder = tempfile.mkdtemp()
    sample = os.path.join(folder, "sample.txt")
    with open(sample, "w", encoding="utf-8") as file:
        file.write("first line of the sample\nsecond line\n")
    # The registry runs before the program starts, so that the program finds it to register with.
    pyatspi.Registry.getDesktop(0)
    environment = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb")
    process = subprocess.Popen([program, sample], env=environment)
    try:
        application = wait_for("the program", lambda: program_on_bus(process.pid))
        extract = wait_for("the Extract All Lines button",
                           lambda: named(application, pyatspi.ROLE_PUSH_BUTTON, "Extract All Lines"))
        files = wait_for("the file list", lambda: named(application, pyatspi.ROLE_TABLE, "File(s)"))
        wait_for("the file in the file list",
                 lambda: True if files.queryTable().nRows == 1 else None)
        if files.queryTable().getAccessibleAt(0, 0).name != sample:
            sys.exit("FAIL: the file list reads %r" % files.queryTable().getAccessibleAt(0, 0).name)
        extract.queryAction().doAction(0)
        results = wait_for("the results list", lambda: named(application, pyatspi.ROLE_TABLE, "Results"))
        table = results.queryTable()
        wait_for("two result rows", lambda: True if table.nRows == 2 else None)
        first = table.getAccessibleAt(0, 0)
        if first.getRole() != pyatspi.ROLE_TABLE_CELL or first.name != "first line of the sample":
            sys.exit("FAIL: the first result row reads %r (%s)" % (first.name, first.getRoleName()))
        print("PASS: the first result row reads %r" % first.name)
    finally:
        process.terminate()
        process.wait(10)
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
