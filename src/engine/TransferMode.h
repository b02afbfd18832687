// How a file travels to the server: text files in ASCII mode, the others byte for byte.
#pragma once

namespace ladewart {

enum class TransferMode
{
    Ascii,
    Binary
};

} // namespace ladewart
