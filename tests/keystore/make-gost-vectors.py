#!/usr/bin/env python3
"""Writes GostReferenceVectors.h: GOST 28147-89 vectors computed by OpenSSL's gost engine
(Debian libengine-gost-openssl) with the CryptoPro-A parameter set, so that the store's cipher is
checked against an independent implementation.

The engine has no ECB mode: one block in CBC mode with a zero IV is the block encryption. Its
CFB mode ("gost89") meshes the key after every 1024 bytes with this parameter set, so the long
vector stops at 1024 bytes. Its imitation insert ("gost-mac", 8 bytes) is the standard one: zero
initial value, zero padding, a second (zero) block when there is only one; the store format takes
the 16-round result in the other word order, and the test composes the standard insert from
GostMacBlock to compare.
"""
import hashlib
import os
import subprocess
import sys

ENV = dict(os.environ, CRYPT_PARAMS="id-Gost28147-89-CryptoPro-A-ParamSet")


def stream(label, n):
    out = b""
    i = 0
    while len(out) < n:
        out += hashlib.sha256(f"{label}/{i}".encode()).digest()
        i += 1
    return out[:n]


def openssl(args, data):
    r = subprocess.run(["openssl"] + args, input=data, capture_output=True, env=ENV, check=True)
    return r.stdout


def ecb(key, block):
    return openssl(["enc", "-engine", "gost", "-gost89-cbc", "-nopad", "-K", key.hex(), "-iv", "00" * 8], block)


def cfb(key, iv, data, decrypt=False):
    return openssl(["enc", "-engine", "gost", "-gost89", "-K", key.hex(), "-iv", iv.hex()] + (["-d"] if decrypt else []), data)


def mac(key, data):
    out = openssl(["dgst", "-engine", "gost", "-mac", "gost-mac", "-macopt", "hexkey:" + key.hex(),
                   "-macopt", "size:8", "-r"], data)
    return bytes.fromhex(out.split()[0].decode())


def c_bytes(b, indent="        "):
    if not b:
        return "{}"
    parts = [", ".join(f"0x{x:02x}" for x in b[i:i + 12]) for i in range(0, len(b), 12)]
    return "{\n" + ",\n".join(indent + p for p in parts) + "}"


def main(path):
    lines = ["// Produced by make-gost-vectors.py with OpenSSL's gost engine (CRYPT_PARAMS =",
             "// id-Gost28147-89-CryptoPro-A-ParamSet). Do not edit by hand.",
             "#pragma once", "#include <cstdint>", "#include <vector>", "",
             "struct GostBlockVector { std::vector<uint8_t> key, plain, cipher; };",
             "struct GostCfbVector { std::vector<uint8_t> key, synchro, plain, cipher; };",
             "struct GostMacVector { std::vector<uint8_t> key, data, mac; };", ""]
    lines.append("inline const GostBlockVector kGostBlockVectors[] = {")
    for i in range(6):
        key = stream(f"block key {i}", 32)
        plain = stream(f"block plain {i}", 8) if i else bytes(8)
        c = ecb(key, plain)
        assert len(c) == 8
        lines.append(f"    {{{c_bytes(key)}, {c_bytes(plain)}, {c_bytes(c)}}},")
    lines += ["};", ""]

    key = stream("cfb key", 32)
    iv = stream("cfb synchro", 8)
    plain = stream("cfb plain", 1024)
    lines.append("inline const GostCfbVector kGostCfbVectors[] = {")
    for n in list(range(18)) + [1024]:
        c = cfb(key, iv, plain[:n])
        assert len(c) == n and cfb(key, iv, c, decrypt=True) == plain[:n]
        lines.append(f"    {{{c_bytes(key)}, {c_bytes(iv)}, {c_bytes(plain[:n])}, {c_bytes(c)}}},")
    lines += ["};", ""]

    lines.append("inline const GostMacVector kGostStandardMacVectors[] = {")
    for i, n in enumerate([16, 24, 38, 64, 100]):
        key = stream(f"mac key {i}", 32)
        data = stream(f"mac data {i}", n)
        lines.append(f"    {{{c_bytes(key)}, {c_bytes(data)}, {c_bytes(mac(key, data))}}},")
    lines += ["};", ""]
    with open(path, "w") as f:
        f.write("\n".join(lines))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                              "GostReferenceVectors.h"))
