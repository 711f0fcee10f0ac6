// `vantle-cli devices`: every drive the scan looks at, what is on it and which one is the
// device; as lines, or as the drives of the --json document.
#pragma once

#include <QJsonArray>

class ConsolePrinter;

// Prints the listing through `printer`; with `drives` not null, also fills it with one object
// per drive. Returns the exit status: 0 when one of the drives is the device, 1 otherwise.
int list_devices(ConsolePrinter &printer, QJsonArray *drives);
