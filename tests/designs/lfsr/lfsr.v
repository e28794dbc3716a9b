// 16-bit Fibonacci LFSR, taps 16, 14, 13, 11 (maximal length: 65535 states), with
// enable; the reset loads the seed 16'hACE1.
// Synchronous active-high reset. No state machine: a shift register with feedback.
module lfsr
  (
   input         clk,
   input         rst,
   input         en,
   output [15:0] q,
   output        bit_out
   );

  reg [15:0] sr;

  wire feedback = sr[15] ^ sr[13] ^ sr[12] ^ sr[10];

  always @(posedge clk)
    if (rst)
      sr <= 16'hACE1;
    else if (en)
      sr <= {sr[14:0], feedback};

  assign q       = sr;
  assign bit_out = sr[15];

endmodule
