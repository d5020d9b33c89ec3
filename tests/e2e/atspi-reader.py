#!/usr/bin/python3
"""What a screen reader gets from a program over the AT-SPI bus, through the client library Orca
uses (pyatspi), for the end-to-end tests.

  atspi-reader.py tree PID     prints the accessible tree of the program with that process ID as
                               one JSON object: role, name, description, states, children
  atspi-reader.py events PID   prints "ready" once it listens, then one JSON object a line for each
                               object of that program that takes the focus (role, name, description,
                               states), until its standard input closes
"""
import json
import sys

import pyatspi
from gi.repository import GLib

STATES = {
    pyatspi.STATE_FOCUSED: "focused",
    pyatspi.STATE_FOCUSABLE: "focusable",
    pyatspi.STATE_SHOWING: "showing",
    pyatspi.STATE_VISIBLE: "visible",
}
MAX_DEPTH = 40


def describe(accessible):
    # What the object says now, not what the client library remembers of it.
    accessible.clear_cache()
    states = accessible.getState()
    return {
        "role": accessible.getRoleName(),
        "name": accessible.name or "",
        "description": accessible.description or "",
        "states": [name for state, name in STATES.items() if states.contains(state)],
    }


def tree(accessible, depth=0):
    node = describe(accessible)
    node["children"] = []
    if depth < MAX_DEPTH:
        for index in range(accessible.childCount):
            child = accessible.getChildAtIndex(index)
            if child is not None:
                node["children"].append(tree(child, depth + 1))
    return node


def application(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for index in range(desktop.childCount):
        app = desktop.getChildAtIndex(index)
        if app is not None and app.get_process_id() == pid:
            return app
    return None


def print_line(value):
    sys.stdout.write(json.dumps(value, ensure_ascii=False) + "\n")
    sys.stdout.flush()


def print_tree(pid):
    app = application(pid)
    if app is None:
        sys.exit("atspi-reader: no program with process ID %d on the accessibility bus" % pid)
    print_line(tree(app))


def print_focus_events(pid):
    def on_focus(event):
        if event.detail1 != 1:
            return
        try:
            if event.source.get_process_id() == pid:
                print_line(describe(event.source))
        except Exception as error:  # the object may be gone by the time it is asked
            print_line({"role": "gone", "name": str(error), "description": "", "states": []})

    def on_input(_source, _condition):
        if not sys.stdin.readline():
            pyatspi.Registry.stop()
            return False
        return True

    pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")
    # As a screen reader does: the program then tells about changed names and descriptions.
    pyatspi.Registry.registerEventListener(lambda _event: None, "object:property-change:accessible-name",
                                           "object:property-change:accessible-description")
    GLib.io_add_watch(sys.stdin, GLib.IO_IN | GLib.IO_HUP, on_input)
    print_line("ready")
    pyatspi.Registry.start()


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("tree", "events"):
        sys.exit(__doc__)
    pid = int(sys.argv[2])
    if sys.argv[1] == "tree":
        print_tree(pid)
    else:
        print_focus_events(pid)


if __name__ == "__main__":
    main()
