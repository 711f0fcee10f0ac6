// The floor for start-up: a program that links Qt Core, so that the loader maps and relocates
// it as it does for vantle-cli, touches it once, and exits. vantle-cli --version against this
// is what the client adds to starting at all.
#include <QtGlobal>

int main() {
    return qVersion()[0] == '\0' ? 1 : 0;
}
