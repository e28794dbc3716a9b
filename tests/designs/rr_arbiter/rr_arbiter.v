// Round-robin bus arbiter for four masters. A master keeps the bus while it requests
// it, at most MAX_HOLD+1 cycles; then the bus goes to the next requesting master in
// round-robin order, or back to IDLE when none requests.
// Asynchronous active-low reset. Controller: state (one-hot: IDLE, GNT0..GNT3),
// beside the hold counter.
module rr_arbiter
  #(parameter MAX_HOLD = 4'd15)
  (
   input        clk,
   input        rst_n,
   input  [3:0] req,
   output [3:0] gnt
   );

  localparam IDLE = 5'b00001;
  localparam GNT0 = 5'b00010;
  localparam GNT1 = 5'b00100;
  localparam GNT2 = 5'b01000;
  localparam GNT3 = 5'b10000;

  reg [4:0] state;
  reg [4:0] next;
  reg [3:0] hold_cnt;

  // The next owner after master i: the first requesting master from i+1 on.
  function [4:0] after;
    input [1:0] i;
    input [3:0] r;
    reg   [1:0] k;
    integer     n;
    begin
      after = IDLE;
      for (n = 3; n >= 0; n = n - 1)
        begin
          k = i + 1 + n;
          if (r[k])
            after = 5'b00010 << k;
        end
    end
  endfunction

  wire release_bus = (hold_cnt == MAX_HOLD);

  always @*
    case (state)
      IDLE    : next = after(2'd3, req);
      GNT0    : next = (req[0] && !release_bus) ? GNT0 : after(2'd0, req);
      GNT1    : next = (req[1] && !release_bus) ? GNT1 : after(2'd1, req);
      GNT2    : next = (req[2] && !release_bus) ? GNT2 : after(2'd2, req);
      GNT3    : next = (req[3] && !release_bus) ? GNT3 : after(2'd3, req);
      default : next = IDLE;
    endcase

  always @(posedge clk or negedge rst_n)
    if (!rst_n)
      begin
        state    <= IDLE;
        hold_cnt <= 0;
      end
    else
      begin
        state <= next;
        if (next != state)
          hold_cnt <= 0;
        else if (state != IDLE)
          hold_cnt <= hold_cnt + 1;
      end

  assign gnt = state[4:1];

endmodule
