// Moore sequence detector for 1011 (overlapping), one-hot encoded.
// Synchronous active-high reset. Controller: state (one-hot, 5 states).
module seq_detect
  (
   input  clk,
   input  rst,
   input  din,
   output detected
   );

  localparam S_IDLE = 5'b00001;   // nothing matched
  localparam S_1    = 5'b00010;   // "1"
  localparam S_10   = 5'b00100;   // "10"
  localparam S_101  = 5'b01000;   // "101"
  localparam S_1011 = 5'b10000;   // "1011" found

  reg [4:0] state;

  always @(posedge clk)
    if (rst)
      state <= S_IDLE;
    else
      case (state)
        S_IDLE : state <= din ? S_1    : S_IDLE;
        S_1    : state <= din ? S_1    : S_10;
        S_10   : state <= din ? S_101  : S_IDLE;
        S_101  : state <= din ? S_1011 : S_10;
        S_1011 : state <= din ? S_1    : S_10;
        default: state <= S_IDLE;
      endcase

  assign detected = state[4];

endmodule
