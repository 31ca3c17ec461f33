/* SPDX-License-Identifier: MIT */
/* A program that holds a whole room of the tool and nothing above it: it
   links only while every call of the room goes downward. */
int main(void)
{
    return 0;
}
