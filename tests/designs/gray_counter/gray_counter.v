// 4-bit Gray-code counter with enable, kept as a binary counter and a registered Gray
// copy (the style of FIFO pointers that cross clock domains).
// Synchronous active-high reset. No state machine: a counter and its registered
// Gray code.
module gray_counter
  (
   input        clk,
   input        rst,
   input        en,
   output [3:0] gray
   );

  reg  [3:0] bin;
  reg  [3:0] gray_q;

  wire [3:0] bin_next  = bin + en;
  wire [3:0] gray_next = (bin_next >> 1) ^ bin_next;

  always @(posedge clk)
    if (rst)
      begin
        bin    <= 0;
        gray_q <= 0;
      end
    else
      begin
        bin    <= bin_next;
        gray_q <= gray_next;
      end

  assign gray = gray_q;

endmodule
