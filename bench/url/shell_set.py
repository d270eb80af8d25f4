#!/usr/bin/env python3
"""The shell-style set: addresses of the kinds the shell itself parses, made from a fixed seed
so that every run and every parser sees the same ones. 10,000 https (and some http) web
addresses with paths and queries, 1,000 deep links.

    shell_set.py OUT.json"""

import json
import random
import sys

HOSTS = ["app.vizuvoziv.com", "api.vizuvoziv.com", "cdn.vizuvoziv.com", "vizuvoziv.com",
         "accounts.google.com", "login.microsoftonline.com", "auth.vizuvoziv.com",
         "updates.vizuvoziv.com", "www.example.com", "docs.example.org", "static.example.net",
         "eu-west-1.files.example-cdn.com", "github.com", "fonts.gstatic.com"]
WORDS = ["workspace", "board", "projects", "tasks", "files", "api", "v2", "users", "settings",
         "chat", "threads", "messages", "assets", "js", "css", "img", "oauth", "authorize",
         "callback", "search", "docs", "guide", "install", "index.html", "app.js", "main.css",
         "Quarterly%20Report.pdf", "inbox", "calendar", "events", "team", "billing"]
KEYS = ["page", "per_page", "sort", "view", "q", "lang", "tab", "client_id", "state", "scope",
        "redirect_uri", "t", "id", "ref", "utm_source", "filter"]
VALUES = ["list", "2", "50", "-updated", "en", "files", "desktop+shell", "openid%20profile",
          "https%3A%2F%2Fapp.vizuvoziv.com%2Fcallback", "abc123", "true", "1700000000", "x"]
ROUTES = ["chat", "open", "auth", "invite", "settings", "workspace", "task", "call"]


def segment(rng):
    if rng.random() < 0.35:
        return format(rng.getrandbits(rng.choice((16, 24, 32, 48))), "x")
    return rng.choice(WORDS)


def path(rng, most):
    return "".join("/" + segment(rng) for _ in range(rng.randint(0, most)))


def query(rng):
    pairs = [f"{rng.choice(KEYS)}={rng.choice(VALUES)}" for _ in range(rng.randint(1, 4))]
    return "?" + "&".join(pairs)


def web_address(rng):
    scheme, host, port = "https", rng.choice(HOSTS), ""
    kind = rng.random()
    if kind < 0.04:
        scheme, host, port = "http", "localhost", ":" + str(rng.choice((3000, 5173, 8080)))
    elif kind < 0.08:
        port = ":443"
    elif kind < 0.10:
        port = ":8443"
    out = f"{scheme}://{host}{port}{path(rng, 6) or '/'}"
    if rng.random() < 0.7:
        out += query(rng)
    if rng.random() < 0.15:
        out += "#" + rng.choice(("top", "section-4", "card-42", "comments"))
    return out


def deep_link(rng):
    out = f"vizuvoziv://{rng.choice(ROUTES)}{path(rng, 3)}"
    if rng.random() < 0.6:
        out += query(rng)
    if rng.random() < 0.1:
        out += "#top"
    return out


def write(path):
    rng = random.Random(23)
    shell_set = {"web": [web_address(rng) for _ in range(10_000)],
                 "deep_links": [deep_link(rng) for _ in range(1_000)]}
    with open(path, "w") as out:
        json.dump(shell_set, out)


if __name__ == "__main__":
    write(sys.argv[1])
