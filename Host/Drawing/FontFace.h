// The faces an effect can ask the host's supplier for: its default face, at any size.
#pragma once

namespace host {

enum class FontFace { Default };

}  // namespace host
