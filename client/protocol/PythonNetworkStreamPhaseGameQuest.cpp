// The Game phase's quest requests: the answer to a quest dialog's question and the click on a
// quest button.
#include "client/protocol/PythonNetworkStream.h"

bool CPythonNetworkStream::SendScriptAnswerPacket(uint8_t answer) {
    return __SendOrLog(CPacketWriter(0x1D).U8(answer), "Send Script Answer Packet Error");
}

bool CPythonNetworkStream::SendScriptButtonPacket(uint32_t buttonID) {
    return __SendOrLog(CPacketWriter(0x42).U32(buttonID), "Send Script Button Packet Error");
}
