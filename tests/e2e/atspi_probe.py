"""A client of the accessibility bus, run by test_accessibility.py with the bus's environment (so
each call sees the tree afresh): prints, as JSON, what it was asked.
  tree           every object of the applications: name, role, extents on the desktop, actions,
                 states, the path of child indices, the relations' targets by name
  focused        the object with the focus: name, role, its parent's name, the selected text range
  do NAME        runs the action "click" of the push button named NAME"""

import json
import sys

import pyatspi
from gi.repository import GLib


def node(acc, path):
    try:
        ext = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        extents = [ext.x, ext.y, ext.width, ext.height]
    except NotImplementedError:
        extents = None
    try:
        action = acc.queryAction()
        actions = [action.getName(i) for i in range(action.nActions)]
    except NotImplementedError:
        actions = []
    states = sorted(pyatspi.stateToString(s) for s in acc.getState().getStates())
    relations = {}
    for r in acc.getRelationSet():
        relations[pyatspi.relationToString(r.getRelationType())] = [
            r.getTarget(i).name for i in range(r.getNTargets())]
    return {"path": path, "name": acc.name, "role": acc.getRoleName(), "extents": extents,
            "actions": actions, "states": states, "relations": relations}


def walk(acc, path, out):
    out.append(node(acc, path))
    for i in range(acc.childCount):
        child = acc.getChildAtIndex(i)
        if child is not None:
            walk(child, path + [i], out)


def apps():
    desktop = pyatspi.Registry.getDesktop(0)
    return [desktop.getChildAtIndex(i) for i in range(desktop.childCount)]


def main():
    what = sys.argv[1]
    if what == "tree":
        out = []
        for app in apps():
            if app is None:
                continue
            # An application that ends while it is walked (a click on 关闭) has nothing to show.
            nodes = []
            try:
                walk(app, [], nodes)
            except GLib.GError as e:
                if "no longer exists" not in str(e):
                    raise
                continue
            out.extend(nodes)
        print(json.dumps(out))
    elif what == "focused":
        found = None
        for app in apps():
            for acc in pyatspi.findAllDescendants(app, lambda a: a.getState().contains(pyatspi.STATE_FOCUSED)):
                found = acc
        if found is None:
            print("null")
            return
        result = {"name": found.name, "role": found.getRoleName(), "parent": found.parent.name if found.parent else None}
        try:
            text = found.queryText()
            result["text"] = text.getText(0, -1)
            result["selection"] = list(text.getSelection(0)) if text.getNSelections() else None
        except NotImplementedError:
            pass
        print(json.dumps(result))
    elif what == "do":
        for app in apps():
            for acc in pyatspi.findAllDescendants(
                    app, lambda a: a.name == sys.argv[2] and a.getRole() == pyatspi.ROLE_PUSH_BUTTON):
                print(json.dumps(acc.queryAction().doAction(0)))
                return
        print("null")


if __name__ == "__main__":
    main()
