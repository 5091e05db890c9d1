#pragma once
// libjpeg's way out of a step it cannot finish. Its own error handler ends the program; this one
// jumps back to the step's caller with libjpeg's reason.

#include <csetjmp>
#include <cstdio>
#include <stdexcept>
#include <string>

#include <jpeglib.h>

struct JpegErrorJump {
    jpeg_error_mgr base; // first: the pointer libjpeg keeps to it is a pointer to this
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];

    // Makes this info's error manager; libjpeg's warnings and traces go to onMessage.
    void install(jpeg_decompress_struct &info, void (*onMessage)(j_common_ptr, int))
    {
        info.err = jpeg_std_error(&base);
        base.error_exit = giveUp;
        base.emit_message = onMessage;
    }

    // One libjpeg step; false when libjpeg gave up, its reason in message. Nothing with a destructor
    // lives in this frame or the step's, which the jump back would skip.
    template <typename Step>
    bool run(Step step)
    {
        if (setjmp(jump))
            return false;
        step();
        return true;
    }

    [[noreturn]] void fail() const
    {
        throw std::runtime_error(std::string("the JPEG decoder cannot read it (") + message + ")");
    }

    [[noreturn]] static void giveUp(j_common_ptr info)
    {
        auto *self = reinterpret_cast<JpegErrorJump *>(info->err);
        (*info->err->format_message)(info, self->message);
        std::longjmp(self->jump, 1);
    }
};
