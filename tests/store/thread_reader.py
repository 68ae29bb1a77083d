#!/usr/bin/env python3
"""A second reader of conversations: reads every message of a folder with Python's own
email package and groups them by Message-ID, In-Reply-To and References (the container
algorithm: chain the references, parent is the last one, never close a loop). Prints one
line per conversation that holds a message answering another: its file names, sorted,
blank-separated. Subjects play no part."""
import email
import email.policy
import os
import re
import sys

ID = re.compile(rb"<[^<>\x00-\x20\x7f]*@[^<>\x00-\x20\x7f]*>")
MAX_REFERENCES = 20


def ids(message, name):
    values = message.get_all(name, failobj=[])
    found = []
    for value in values:
        raw = value.encode("utf-8", "surrogateescape") if isinstance(value, str) else bytes(value)
        found += ID.findall(raw)
    return found


class Container:
    def __init__(self):
        self.parent = None
        self.file = None


def ancestor(node, of):
    while of is not None:
        if of is node:
            return True
        of = of.parent
    return False


def main(folder):
    table, nodes, answering = {}, [], set()

    def node_for(key):
        if key not in table:
            table[key] = Container()
            nodes.append(table[key])
        return table[key]

    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name), "rb") as f:
            message = email.message_from_binary_file(f, policy=email.policy.compat32)
        own_ids = ids(message, "Message-ID")
        own = own_ids[0] if own_ids else None
        node = table.get(own) if own else None
        if node is None or node.file is not None:
            node = node_for(own) if own and node is None else Container()
            if node not in nodes:
                nodes.append(node)
        node.file = name
        chain = ids(message, "References")
        if len(chain) > MAX_REFERENCES:
            chain = chain[:1] + chain[-(MAX_REFERENCES - 1):]
        parents = ids(message, "In-Reply-To")
        if len(parents) == 1 and (not chain or chain[-1] != parents[0]):
            chain.append(parents[0])
        chain = [c for c in chain if c != own]
        if chain:
            answering.add(name)
        previous = None
        for key in chain:
            at = node_for(key)
            if previous is not None and at is not previous and at.parent is None \
                    and not ancestor(at, previous):
                at.parent = previous
            previous = at
        if previous is not None and node.parent is not previous and not ancestor(node, previous):
            node.parent = previous

    groups = {}
    for node in nodes:
        if node.file is None:
            continue
        root = node
        while root.parent is not None:
            root = root.parent
        groups.setdefault(id(root), []).append(node.file)
    for files in sorted(sorted(g) for g in groups.values()):
        if any(f in answering for f in files):
            print(" ".join(files))


if __name__ == "__main__":
    main(sys.argv[1])
