"""What the Python end-to-end tests share: the source tree, the binary under
test (the first argument) and the failures gathered so far, so a test reports
every check that fails, not only the first."""
import os
import sys

RAIZ = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BIN = os.path.abspath(sys.argv[1])
falhas = []


def conferir(cond, o_que, detalhe=""):
    if not cond:
        falhas.append(o_que)
        print("FAIL: %s\n%s" % (o_que, detalhe))
