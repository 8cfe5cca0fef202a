#!/usr/bin/python3
"""The service's side of the sealed channel, written on its own so that a mistake shared by
both C++ sides still shows.

Listens on 127.0.0.1 (port 0 picks a free one) for WebSocket connections and prints one JSON
line {"port": P, "key": "<base64 static public key>"} once it is ready.

Per connection:
  1. the first text is the application's end-to-end hello {"e": ..., "e2e": 1}, written
     compact with sorted keys; the peer answers with its own hello;
  2. keys: HKDF-SHA256 over X25519(static, app ephemeral) || X25519(ephemeral, app ephemeral),
     salt app ephemeral || static public || ephemeral public, info "quorvel-e2e-v1",
     64 bytes; the application seals with bytes 0-31, the service with bytes 32-63;
  3. every later text is base64(ciphertext || tag) under ChaCha20-Poly1305 with the nonce
     "QVE2" || counter (8 bytes big-endian), no associated data, one counter per direction.

Sealed requests it understands:
  {"type": "echo", "n": N, ...}  -> sealed {"type": "echoed", "n": N, "received": R, "text": ...}
  {"type": "misbehave"}          -> a replay of its previous sealed message, then a tampered
                                    message, then sealed {"type": "after", "sent": S}
A text that does not open is answered with sealed {"type": "refused", "received": R}; the
counter stays where it was.
"""

import argparse
import asyncio
import base64
import binascii
import json
import os
import re
import sys

import websockets
from cryptography.exceptions import InvalidTag
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric.x25519 import X25519PrivateKey, X25519PublicKey
from cryptography.hazmat.primitives.ciphers.aead import ChaCha20Poly1305
from cryptography.hazmat.primitives.kdf.hkdf import HKDF

INFO = b"quorvel-e2e-v1"
PREFIX = b"QVE2"
STRICT_B64 = re.compile(r"^(?:[A-Za-z0-9+/]{4})*(?:[A-Za-z0-9+/]{2}==|[A-Za-z0-9+/]{3}=)?$")


def raw_public(key):
    return key.public_key().public_bytes(serialization.Encoding.Raw, serialization.PublicFormat.Raw)


def strict_b64decode(text):
    if not STRICT_B64.match(text):
        raise ValueError("not strict base64")
    return base64.b64decode(text, validate=True)


def compact(obj):
    return json.dumps(obj, sort_keys=True, separators=(",", ":"), ensure_ascii=False)


class Channel:
    def __init__(self, seal_key, open_key):
        self.seal_aead = ChaCha20Poly1305(seal_key)
        self.open_aead = ChaCha20Poly1305(open_key)
        self.sent = 0
        self.received = 0

    @staticmethod
    def nonce(counter):
        return PREFIX + counter.to_bytes(8, "big")

    def seal(self, text, advance=True):
        sealed = self.seal_aead.encrypt(self.nonce(self.sent), text.encode("utf-8"), None)
        if advance:
            self.sent += 1
        return base64.b64encode(sealed).decode("ascii")

    def open(self, text):
        data = strict_b64decode(text)
        if len(data) < 16:
            raise ValueError("too short")
        plain = self.open_aead.decrypt(self.nonce(self.received), data, None)
        decoded = plain.decode("utf-8")
        self.received += 1
        return decoded


def handshake(static_key, hello_text):
    hello = json.loads(hello_text)
    if not isinstance(hello, dict) or hello.get("e2e") != 1 or not isinstance(hello.get("e"), str):
        raise ValueError("not an end-to-end hello")
    if hello_text != compact({"e": hello["e"], "e2e": 1}):
        raise ValueError("hello not written compact with sorted keys: " + hello_text)
    app_public_raw = strict_b64decode(hello["e"])
    if len(app_public_raw) != 32:
        raise ValueError("app key is not 32 bytes")
    app_public = X25519PublicKey.from_public_bytes(app_public_raw)

    ephemeral = X25519PrivateKey.generate()
    first = static_key.exchange(app_public)
    second = ephemeral.exchange(app_public)
    salt = app_public_raw + raw_public(static_key) + raw_public(ephemeral)
    okm = HKDF(algorithm=hashes.SHA256(), length=64, salt=salt, info=INFO).derive(first + second)
    answer = compact({"e": base64.b64encode(raw_public(ephemeral)).decode("ascii"), "e2e": 1})
    return answer, Channel(seal_key=okm[32:], open_key=okm[:32])


def tamper(sealed_text):
    data = bytearray(base64.b64decode(sealed_text))
    data[0] ^= 0x01
    return base64.b64encode(bytes(data)).decode("ascii")


async def serve_connection(ws, static_key):
    try:
        answer, channel = handshake(static_key, await ws.recv())
    except (ValueError, json.JSONDecodeError) as error:
        await ws.close(code=4000, reason=str(error)[:100])
        return
    await ws.send(answer)
    last_sealed = None

    async def send_sealed(obj):
        nonlocal last_sealed
        last_sealed = channel.seal(compact(obj))
        await ws.send(last_sealed)

    async for message in ws:
        if not isinstance(message, str):
            continue
        try:
            text = channel.open(message)
        except (ValueError, InvalidTag, binascii.Error, UnicodeDecodeError):
            await send_sealed({"type": "refused", "received": channel.received})
            continue
        request = json.loads(text)
        kind = request.get("type")
        if kind == "echo":
            await send_sealed({"type": "echoed", "n": request.get("n"), "received": channel.received, "text": text})
        elif kind == "misbehave":
            await ws.send(last_sealed)
            await ws.send(tamper(channel.seal(compact({"type": "tampered"}), advance=False)))
            await send_sealed({"type": "after", "sent": channel.sent})
        else:
            await send_sealed({"type": "unknown", "request": kind})


async def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, default=0)
    args = parser.parse_args()

    static_key = X25519PrivateKey.generate()

    async def handler(ws, path=None):
        await serve_connection(ws, static_key)

    async with websockets.serve(handler, "127.0.0.1", args.port, max_size=8 * 1024 * 1024) as server:
        port = server.sockets[0].getsockname()[1]
        key = base64.b64encode(raw_public(static_key)).decode("ascii")
        print(json.dumps({"port": port, "key": key}), flush=True)
        # Runs until the test stops it, or until its standard input closes.
        loop = asyncio.get_running_loop()
        await loop.run_in_executor(None, sys.stdin.read)


if __name__ == "__main__":
    try:
        asyncio.run(main())
    except KeyboardInterrupt:
        pass
    os._exit(0)
